// The SendKeys instruction.
#pragma once

namespace kvb {

class KV_Instr;
class KV_Parse;

KV_Instr* ParseSendKeysInstr(KV_Parse& parser);

} // namespace kvb
