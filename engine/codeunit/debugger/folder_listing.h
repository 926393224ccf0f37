// The files of a folder, for the file chooser of a debugger on another machine.
#pragma once

#include "engine/core/text.h"

namespace kvb {

class KV_CodeImp;

/// `request` is a folder, and after each "|" an extension to list. Writes the quoted folder, its entries and the
/// drives, a line for each.
void WriteFolderListing(KV_CodeImp& code, TextBuffer& out, std::wstring_view request);

} // namespace kvb
