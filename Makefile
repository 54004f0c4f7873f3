# For testing frameworks whose workers build an engine with "make EXE=<name>"
# (optionally CXX=<compiler>) in the repository's root and then run
# "./<name> bench": the README's Release engine, built through CMake, copied
# to EXE. "make clean" removes the build and EXE.
#
#   make [EXE=tolm] [CXX=...] [JOBS=<processors>] [BUILD=<build directory>]

EXE ?= tolm
JOBS ?= $(shell nproc 2>/dev/null || echo 4)

# Without CXX the build makes its own choice of compiler (make's built-in g++
# would override it); a given one gets a build directory of its own, so that
# switching compilers never reuses a configured tree.
ifeq ($(origin CXX),default)
  COMPILER :=
  BUILD ?= build-make
else
  COMPILER := -DCMAKE_CXX_COMPILER=$(CXX)
  BUILD ?= build-make-$(notdir $(firstword $(CXX)))
endif

# CMake runs its own make with JOBS processes; this make's flags stay out of it.
CMAKE := env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake

.PHONY: all clean
all:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTOLM_TESTS=OFF $(COMPILER)
	$(CMAKE) --build $(BUILD) --target tolm --parallel $(JOBS)
	cp $(BUILD)/tolm $(EXE)

clean:
	rm -rf $(BUILD)
	rm -f $(EXE)
