// The parse functions of the file statements, each called on the token after its keyword.
#pragma once

namespace kvb {

class KV_Instr;
class KV_Parse;

KV_Instr* ParseOpenInstr(KV_Parse& parser);
KV_Instr* ParseCloseInstr(KV_Parse& parser);
KV_Instr* ParseNameInstr(KV_Parse& parser);
KV_Instr* ParseSeekInstr(KV_Parse& parser);
KV_Instr* ParseGetInstr(KV_Parse& parser);
KV_Instr* ParsePutInstr(KV_Parse& parser);
KV_Instr* ParseLockInstr(KV_Parse& parser);
KV_Instr* ParseUnlockInstr(KV_Parse& parser);
KV_Instr* ParsePrintInstr(KV_Parse& parser);
KV_Instr* ParseWriteInstr(KV_Parse& parser);

} // namespace kvb
