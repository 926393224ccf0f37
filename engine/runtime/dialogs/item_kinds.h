// The kinds of item that a Begin Dialog block may hold: how each is written, and what control and field it makes.
#pragma once

#include "engine/runtime/dialogs/fields.h"

#include <memory>
#include <string_view>

namespace kvb {

/// What follows an item's operands.
enum class FieldSyntax {
    Optional,           ///< [ "," "." name ]
    OptionalWithOption, ///< [ "," "." name [ "," option ] ]
    Required,           ///< "." name
    RequiredWithOption, ///< "." name [ "," option ]
    List,               ///< array "," "." name [ "," option ]
};

struct ItemKind {
    Token keyword;
    /// As `ParseArgPattern` takes it: the place, and maybe a caption and a picture type.
    std::string_view operands;
    FieldSyntax syntax;
    /// Null for an item without a control.
    const wchar_t* windowClass;
    bool hasBorder = false;
};

/// Null for a word that begins no item.
const ItemKind* FindItemKind(Token keyword);

DWORD ItemStyle(Token keyword, int16_t option);

/// `list` is that of a list item.
std::unique_ptr<KV_FieldUserRecElem> CreateField(const FieldSite& site, KV_Var* list, int16_t option, Dialect dialect);

} // namespace kvb
