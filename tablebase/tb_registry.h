// The tables found by the last scan, by material; each file is mapped on the
// first probe that needs it, once, and dropped for the session when it turns
// out damaged.
#pragma once

#include "tablebase/tb_table.h"

struct TbEntry;

// The entry of a material key (either colour order); nullptr when no table
// of it was found.
TbEntry* findTableEntry(uint64_t key);
const TbMaterial& entryMaterial(const TbEntry& e);

// The entry's mapped file of the kind asked for; nullptr when there is none,
// or it was refused or dropped.
TbTableFile* usableTable(TbEntry& e, bool dtz);

// Files refused (at the scan or on first mapping) or dropped since the last load.
int tbFilesRefused();

// A decode found damage: the file is unmapped and never used again this session.
void dropDamagedTable(TbEntry& e, bool dtz);
