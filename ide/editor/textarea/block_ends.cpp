// The closing statements that Enter adds under a line that opens a block.
#include "ide/editor/textarea/block_ends.h"

#include "ide/editor/text/line_kind.h"

#include <array>

namespace kvb::ide {

namespace {

// The position in this array is the low 7 bits of a block kind, so entries can't be reordered or
// dropped on their own. Slot 0 is null, and BlockEndText starts at 1 so that it doesn't hand the
// null out.
constexpr std::array<const wchar_t*, 22> kBlockEndTexts = {
    nullptr,
    L"Loop",
    L"End If",
    L"Next",
    L"End Select",
    L"End Try",
    L"End Using",
    L"Wend",
    L"End With",
    L"End Enum\r\n",
    L"End Structure\r\n",
    L"End Type\r\n",
    L"End Class\r\n",
    L"End Interface\r\n",
    L"End Module\r\n",
    L"End Function\r\n",
    L"End Property\r\n",
    L"End Property\r\n",
    L"End Sub\r\n",
    L"End Property\r\n",
    L"End Get",
    L"End Set",
};

/// The type part of a property header: from its second " As " on, or from its only one.
WString PropertyTypePart(const WString& header)
{
    int as = header.Find(L" As ");
    if (as < 0) return WString();
    // In "Property P(i As Long) As String" the first " As " belongs to the parameter and the
    // second one gives " As String". The leading blank stays, so the result can follow "Value"
    // directly.
    if (const int second = header.Find(L" As ", as + 4); second >= 0) as = second;
    return header.Mid(as);
}

} // namespace

const wchar_t* BlockEndText(int kind)
{
    // Bits above the low 7 are ignored: kind 130 gives index 2, "End If".
    const int index = kind & 127;
    return index >= 1 && index < static_cast<int>(kBlockEndTexts.size()) ? kBlockEndTexts[index] : L"???";
}

BlockEnd BlockEndFor(int kind, bool net, const WString& header)
{
    BlockEnd end;
    end.closer.Assign(BlockEndText(kind));
    end.firstLine.Assign(kind == line_kind::kSelect ? L"Case " : L"\t");
    if (!net) return end;
    switch (kind) {
    case line_kind::kTry: end.extra.Assign(L"\r\n!Catch\r\n!Finally"); break;
    case line_kind::kWhile: end.closer.Assign(L"End While"); break;
    case line_kind::kProperty: {
        end.extra.Assign(L"!Get\r\n\r\n!\tEnd Get\r\n!\tSet(ByVal Value");
        WString type = PropertyTypePart(header);
        // An array type moves its parentheses to the parameter name: " As String()" ends up as
        // "Set(ByVal Value() As String)".
        if (type.FindChar(L'(') >= 0) {
            end.extra.Append(L"()");
            type.Truncate(type.FindChar(L'('));
        }
        end.extra.Append(type);
        end.extra.Append(L")\r\n!\tEnd Set");
        break;
    }
    case line_kind::kReadOnlyProperty: end.extra.Assign(L"!Get\r\n\r\n!\tEnd Get"); break;
    case line_kind::kWriteOnlyProperty: end.extra.Assign(L"!Set(ByVal Value)\r\n\r\n!\tEnd Set"); break;
    default: return end;
    }
    // Property kinds alone pass this test, since the default case has returned. Their extra text
    // opens with a Get or Set line, so the caret starts one line lower than in other blocks.
    if (kind != line_kind::kTry && kind != line_kind::kWhile) {
        end.firstLine.Assign(L"\t\t");
        end.caretLinesDown = 1;
    }
    return end;
}

} // namespace kvb::ide
