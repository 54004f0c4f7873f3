// Probing positions: a WDL table's value holds only when no capture does
// better (a table stores "don't care" values where a capture wins), so the
// captures are searched first; en passant is never in a table and is tried
// on top; DTZ builds on WDL, and where its file stores only the other side to
// move, the moves are tried one ply deeper.
#include "tablebase/tablebase.h"

#include "board/position.h"
#include "tablebase/tb_registry.h"

namespace {

// The table's bare value: WDL -2..2, or false.
bool tableWdl(const TbBoard& b, int& wdl) {
    if (b.occupied() == b.byType[TbKing]) {
        wdl = 0;
        return true;
    }
    const uint64_t key = materialKey(b, false);
    TbEntry* entry = findTableEntry(key);
    if (entry == nullptr) return false;
    TbTableFile* table = usableTable(*entry, false);
    if (table == nullptr) return false;
    const int value = tableValue(*table, entryMaterial(*entry), b, key, nullptr);
    if (value < 0) {
        if (value == TbDamaged) dropDamagedTable(*entry, false);
        return false;
    }
    wdl = value - 2;
    return true;
}

// The captures' alpha-beta over the table value. success: 1 the table's value
// stands, 2 a capture is the best move (DTZ is then that of a zeroing move).
bool probeAb(const TbBoard& b, int alpha, int beta, int& value, int& success) {
    TbBoard children[TbCaptureCapacity];
    const int count = tbCaptureChildren(b, children);
    for (int i = 0; i < count; ++i) {
        int v, ignored;
        if (!probeAb(children[i], -beta, -alpha, v, ignored)) return false;
        v = -v;
        if (v > alpha) {
            if (v >= beta) {
                value = v;
                success = 2;
                return true;
            }
            alpha = v;
        }
    }
    int v;
    if (!tableWdl(b, v)) return false;
    if (alpha >= v) {
        value = alpha;
        success = 1 + (alpha > 0);
    } else {
        value = v;
        success = 1;
    }
    return true;
}

bool onlyEnPassantMoves(const TbBoard& b) {
    TbMove moves[TbMoveCapacity];
    const int count = tbLegalMoves(b, TbMoves::All, moves);
    for (int i = 0; i < count; ++i)
        if (!(moves[i].flags & TbEnPassant)) return false;
    return true;
}

// The best en-passant capture's result, or -3 when there is none.
bool bestEnPassant(const TbBoard& b, int& best) {
    best = -3;
    if (!b.epSquare) return true;
    TbMove moves[TbMoveCapacity];
    const int count = tbLegalMoves(b, TbMoves::EnPassant, moves);
    for (int i = 0; i < count; ++i) {
        TbBoard next;
        tbMakeMove(b, moves[i], next);
        int v, ignored;
        if (!probeAb(next, -2, 2, v, ignored)) return false;
        if (-v > best) best = -v;
    }
    return true;
}

bool wdlOf(const TbBoard& b, int& wdl, int* successOut = nullptr) {
    int success;
    if (!probeAb(b, -2, 2, wdl, success)) return false;
    if (successOut != nullptr) *successOut = success;
    int ep;
    if (!bestEnPassant(b, ep)) return false;
    if (ep > -3) {
        if (ep >= wdl) {
            wdl = ep;
        } else if (wdl == 0 && onlyEnPassantMoves(b)) {
            wdl = ep;  // stalemate in the table, but the capture must be played
        }
    }
    return true;
}

int dtzOfZeroingMove(int wdl) { return wdl == 2 ? 1 : wdl == 1 ? 101 : wdl == -1 ? -101 : wdl == -2 ? -1 : 0; }

bool dtzOf(const TbBoard& b, int& dtz, int depth);

// The DTZ table's answer for the position of result wdl; stored false when
// the file holds the other side to move only.
bool dtzFromTable(const TbBoard& b, int wdl, int& dtz, bool& stored) {
    stored = false;
    const uint64_t key = materialKey(b, false);
    TbEntry* entry = findTableEntry(key);
    if (entry == nullptr) return false;
    TbTableFile* table = usableTable(*entry, true);
    if (table == nullptr) return false;
    int file = 0;
    int value = tableValue(*table, entryMaterial(*entry), b, key, &file);
    if (value == TbNotStored) return true;
    if (value < 0) {
        dropDamagedTable(*entry, true);
        return false;
    }
    const uint8_t flags = table->dtzFlags[file];
    if (flags & 2) {
        // The four maps serve the classes win, loss, cursed win, blessed loss.
        const int map = wdl == 2 ? 0 : wdl == -2 ? 1 : wdl == 1 ? 2 : 3;
        if (uint32_t(value) >= table->mapCount[file][map]) {
            dropDamagedTable(*entry, true);
            return false;
        }
        const uint64_t at = table->mapEntries[file][map];
        value = table->wideMap[file] ? table->view.u16le(at + 2 * uint64_t(value)) : table->view.u8(at + value);
    }
    // Values are stored in moves unless the flag of the class says plies.
    const bool plies = (wdl == 2 && (flags & 4)) || (wdl == -2 && (flags & 8));
    if (!plies) value *= 2;
    stored = true;
    dtz = dtzOfZeroingMove(wdl) + (wdl > 0 ? value : -value);
    return true;
}

bool dtzWithoutEnPassant(const TbBoard& b, int& dtz, int depth) {
    int wdl, success;
    if (!probeAb(b, -2, 2, wdl, success)) return false;
    if (wdl == 0) {
        dtz = 0;
        return true;
    }
    if (success == 2) {
        dtz = dtzOfZeroingMove(wdl);
        return true;
    }
    TbMove moves[TbMoveCapacity];
    const int count = tbLegalMoves(b, TbMoves::All, moves);
    if (wdl > 0) {
        // A pawn move that keeps the result zeroes at once.
        for (int i = 0; i < count; ++i) {
            if ((moves[i].flags & (TbPawnMove | TbCapture)) != TbPawnMove) continue;
            TbBoard next;
            tbMakeMove(b, moves[i], next);
            int v;
            if (!wdlOf(next, v)) return false;
            if (-v == wdl) {
                dtz = dtzOfZeroingMove(wdl);
                return true;
            }
        }
    }
    bool stored;
    if (!dtzFromTable(b, wdl, dtz, stored)) return false;
    if (stored) return true;
    if (depth > 4) return false;  // the other side's file was tried too: it cannot answer
    if (wdl > 0) {
        int best = 0xFFFF;
        for (int i = 0; i < count; ++i) {
            if (moves[i].zeroing()) continue;
            TbBoard next;
            tbMakeMove(b, moves[i], next);
            int v;
            if (!dtzOf(next, v, depth + 1)) return false;
            v = -v;
            if (v == 1 && tbIsCheckmate(next)) best = 1;
            else if (v > 0 && v + 1 < best) best = v + 1;
        }
        dtz = best;
        return true;
    }
    int best = -1;
    for (int i = 0; i < count; ++i) {
        TbBoard next;
        tbMakeMove(b, moves[i], next);
        int v;
        if (moves[i].zeroing()) {
            if (wdl == -2) {
                v = -1;
            } else {
                int success2;
                if (!probeAb(next, 1, 2, v, success2)) return false;
                v = v == 2 ? 0 : -101;
            }
        } else {
            if (!dtzOf(next, v, depth + 1)) return false;
            v = -v - 1;
        }
        if (v < best) best = v;
    }
    dtz = best;
    return true;
}

bool dtzOf(const TbBoard& b, int& dtz, int depth) {
    if (!dtzWithoutEnPassant(b, dtz, depth)) return false;
    int ep;
    if (!bestEnPassant(b, ep)) return false;
    if (ep == -3) return true;
    // The en-passant capture zeroes: its DTZ is that of its class.
    const int v1 = dtzOfZeroingMove(ep);
    const int v = dtz;
    if (v < -100) {
        if (v1 >= 0) dtz = v1;
    } else if (v < 0) {
        if (v1 >= 0 || v1 < -100) dtz = v1;
    } else if (v > 100) {
        if (v1 > 0) dtz = v1;
    } else if (v > 0) {
        if (v1 == 1) dtz = v1;
    } else if (v1 >= 0) {
        dtz = v1;
    } else if (onlyEnPassantMoves(b)) {
        dtz = v1;
    }
    return true;
}

bool probeable(TbBoard& b) {
    if (currentState->castleRights != 0 || tablebaseLargest() == 0) return false;
    tbBoardFromPosition(b);
    const int pieces = __builtin_popcountll(b.occupied());
    return pieces <= tablebaseLargest() && pieces <= TbMaxPieces;
}

Move engineMove(const TbMove& m) {
    Move kind = MoveNormal;
    if (m.flags & TbEnPassant) kind = MoveEnPassant;
    switch (m.promotion) {
    case TbKnight: kind = PromoteKnight; break;
    case TbBishop: kind = isLightSquare(m.to) ? PromoteLightBishop : PromoteDarkBishop; break;
    case TbRook: kind = PromoteRook; break;
    case TbQueen: kind = PromoteQueen; break;
    default: break;
    }
    return makeMoveCode(m.from, m.to, kind);
}

}  // namespace

bool probeWdl(int& wdl) {
    TbBoard b;
    if (!probeable(b) || !wdlOf(b, wdl)) return false;
    ++tablebaseHits;
    return true;
}

bool probeDtz(int& dtz) {
    TbBoard b;
    if (!probeable(b) || !dtzOf(b, dtz, 0)) return false;
    ++tablebaseHits;
    return true;
}

int probeRootMoves(TablebaseRootMove* list) {
    TbBoard b;
    if (!probeable(b)) return -1;
    TbMove moves[TbMoveCapacity];
    const int count = tbLegalMoves(b, TbMoves::All, moves);
    for (int i = 0; i < count; ++i) {
        TbBoard next;
        tbMakeMove(b, moves[i], next);
        int wdl;
        if (!wdlOf(next, wdl)) return -1;
        TablebaseRootMove& r = list[i];
        r.move = engineMove(moves[i]);
        r.wdl = -wdl;
        r.mates = wdl == -2 && tbIsCheckmate(next);
        r.dtzKnown = dtzOf(next, r.dtz, 0);
        if (!r.dtzKnown) r.dtz = 0;
    }
    ++tablebaseHits;
    return count;
}
