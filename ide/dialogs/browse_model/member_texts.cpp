// The texts the browse model exchanges with the rest of the editor: member descriptors, cached completion lines,
// member lookup, the list lines of libraries and globals, and the call text the object browser pastes.
#include "ide/dialogs/browse_model/browse_model.h"

#include "base/boundary.h"
#include "ide/editor/model/sheet.h"
#include "ide/frame/window/editor_frame.h"
#include <korvane/automation.h>
#include <korvane/codeunit.h>

namespace kvb::ide {
namespace {

constexpr long kSpecialShortNetEnumNames = 31;
// FindMember skips this fixed count, so a descriptor of 11 characters or fewer holds no prototype
// and counts as not found. GetMemberDesc scans the digits instead and does not depend on the
// width.
constexpr int kDescriptorHeader = 11; // "0x" + 8 hexadecimal digits + ':'
constexpr int kMemberLookupDepth = 8; // value-of-value chains through a library with cycles end here

bool ShortNetEnumNames(EditorFrame* frame)
{
    // Without a frame, or with a frame that has no code unit, the answer is false, so descriptors
    // can still be asked for.
    return frame && frame->CodeUnit() && CU_Special(frame->CodeUnit(), kSpecialShortNetEnumNames, 0) != 0;
}

int Language(EditorFrame* frame) { return frame ? frame->GetCurrentLanguage() : 0; }

// The length of the text is checked first because CompareStringW gets explicit lengths: a text
// shorter than the head would otherwise be read past its terminator. The comparison follows the
// user's locale.
bool StartsWithNoCase(const wchar_t* text, const wchar_t* head)
{
    const int length = TextLength(head);
    return TextLengthMax(text, length) == length &&
           CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text, length, head, length) == CSTR_EQUAL;
}

// The length is passed apart from the name so that a caller can hand over a whole prototype:
// "Left(Text)" with length 4 and the method suffix gives the line "Left A".
void AddLine(WStringBuilder& builder, const wchar_t* name, int length, const wchar_t* suffix)
{
    builder.AddText(name, length);
    builder.Add(suffix);
    builder.Add(L"\r\n");
}

/// The length of a type's name in its type line: a global special type's final blank is no part of it.
int TypeLineLength(const BrowseType& type)
{
    const int length = type.name.Length();
    return length > 1 && type.name.LastChar() == L' ' ? length - 1 : length;
}

/// Keeps only the lines of a completion text that end in `suffix`.
void AddLinesWithSuffix(WStringBuilder& builder, const wchar_t* lines, const wchar_t* suffix)
{
    while (*lines) {
        const wchar_t* end = wcschr(lines, L'\r');
        const int length = end ? static_cast<int>(end - lines) : TextLength(lines);
        // The length test keeps the look back at the last two characters from reaching before the
        // start of a short or empty line.
        if (length >= 2 && lines[length - 2] == suffix[0] && lines[length - 1] == suffix[1]) {
            builder.AddText(lines, length);
            builder.Add(L"\r\n");
        }
        if (!end) break;
        // Steps over CR LF as a pair, and over a CR that stands alone as one character, so the
        // loop moves forward in both cases.
        lines = end + (end[1] == L'\n' ? 2 : 1);
    }
}

/// A '_' after a descriptor's ':' marks a hidden or private member; true when one was passed.
bool SkipPrivateMark(const wchar_t*& cursor)
{
    if (*cursor != L'_') return false;
    ++cursor;
    return true;
}

/// The first '=' outside double quotes, or -1.
int FindAssign(const WString& text) { return text.FindCharOutsideQuotes(L'='); }

} // namespace

// The result is 0 for an empty prototype or one that begins with a delimiter; BuildMemberLines
// drops such entries. "Item(Index)" gives 4.
int MemberNameLength(const wchar_t* prototype)
{
    int n = 0;
    while (prototype[n] && prototype[n] != L' ' && prototype[n] != L'(' && prototype[n] != L'=' &&
           prototype[n] != L'\r')
        ++n;
    return n;
}

bool IsGenericGroup(const WString& text, int open) { return StartsWithNoCase(text.Text() + open, L"(Of "); }

int TypeNameEnd(const WString& text, int start)
{
    int at = start;
    // A generic group is jumped over as a whole because it contains blanks. In "Dictionary(Of
    // String, Integer) = x" the scan meets '(' at 10, jumps to the matching ')' at 29 and ends at
    // the blank at 30. Any other parenthesis is walked through like a letter, so "Long()" stays in
    // one piece.
    while (at < text.Length() && !IsBlankChar(text.CharAt(at)) && text.CharAt(at) != L'=') {
        if (text.CharAt(at) == L'(' && IsGenericGroup(text, at)) {
            const int close = text.FindMatchingParen(at);
            // A group that never closes takes the rest of the text as the type name.
            if (close < 0) return text.Length();
            at = close;
        }
        ++at;
    }
    return at;
}

// Writes the record that NextSourceMemberDesc reads back: line number, ':', prototype, CR LF. A
// private member is marked by a prototype that starts with '_', so the number and the colon must
// come directly before it.
void AppendMemberDescLine(WStringBuilder& memberList, int line, const wchar_t* prototype)
{
    memberList.AddNumber(line, 10, 0);
    memberList.AddChar(L':');
    memberList.Add(prototype);
    memberList.Add(L"\r\n");
}

void AppendEventDescLine(WStringBuilder& eventList, const wchar_t* declaration)
{
    eventList.Add(declaration);
    eventList.Add(L"\r\n");
}

// ---- Descriptors ----

BSTR BrowseType::GetMemberDesc(int index, const wchar_t** prototype, long* memberId, bool* hidden) const
{
    // Callers that count the index up take null as the end of the list, so a type without resolved
    // information looks like one without members.
    if (!resolvedTypeInfo) return nullptr;
    EditorFrame* frame = Context().frame;
    // The caller owns the returned text and frees it with SysFreeString. The prototype pointer
    // points into that text, so it must not be used after the text is freed.
    BSTR text = OA_GetTypeDescW(resolvedTypeInfo.Get(), static_cast<UINT>(index), Language(frame),
                                ShortNetEnumNames(frame), AdjustTypeName, frame);
    if (!text) return nullptr;
    const wchar_t* cursor = text;
    long id = 0;
    // Reads the member id digit by digit; OR with 0x20 turns an upper-case hexadecimal letter into
    // lower case. "0x0000001F:_Foo" gives id 31, the hidden mark set and the prototype "Foo".
    // Without the "0x" the id stays 0.
    if (cursor[0] == L'0' && (cursor[1] == L'x' || cursor[1] == L'X')) {
        cursor += 2;
        while (iswxdigit(*cursor)) {
            const wchar_t c = *cursor++;
            id = id * 16 + (c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10);
        }
    }
    if (*cursor == L':') ++cursor;
    const bool isHidden = SkipPrivateMark(cursor);
    if (prototype) *prototype = cursor;
    if (memberId) *memberId = id;
    if (hidden) *hidden = isHidden;
    return text;
}

bool BrowseType::NextSourceMemberDesc(const wchar_t*& cursor, const wchar_t** prototype, int* line,
                                      bool* isPrivate) const
{
    if (!cursor || !*cursor) return false;
    int number = 0;
    const wchar_t* p = cursor;
    while (*p >= L'0' && *p <= L'9') number = number * 10 + (*p++ - L'0');
    while (*p && *p != L':' && *p != L'\r') ++p;
    if (*p == L':') ++p;
    const bool priv = SkipPrivateMark(p);
    if (prototype) *prototype = p;
    if (line) *line = number;
    if (isPrivate) *isPrivate = priv;
    const wchar_t* end = wcschr(p, L'\n');
    // A last record without LF leaves the cursor on the terminator, and the next call then returns
    // false.
    cursor = end ? end + 1 : p + TextLength(p);
    return true;
}

// ---- Member lines ----

void BrowseType::BuildMemberLines(bool hidden, int mode)
{
    (void)mode; // the cache always holds every member; a mode only filters what is handed out
    WStringBuilder lines;
    EditorFrame* frame = Context().frame;
    const int language = Language(frame);
    int prefixLength = 0;
    // The last character of the prefix text is left out of the listed names. FindMember removes
    // the same number of characters from a name it looks up, so the two must stay in step.
    if (isGlobal && prefixText) prefixLength = TextLength(prefixText) - 1;
    // Chooses the suffix in a fixed order: constants first, then prototypes without '=' from the
    // name on as methods, then members with a value. Of those, only id 0 outside language 2 is
    // marked as the default property.
    const auto addMember = [&](const wchar_t* prototype, int length, bool constant, long id) {
        const wchar_t* suffix = constant                                                         ? JM_CONSTANT
                                : prototype[length] != L'=' && !wcschr(prototype + length, L'=') ? JM_METHOD
                                : id != 0 || language == 2                                       ? JM_PROPERTY
                                                                                                 : JM_DEFAULTPROPERTY;
        if (prefixLength > 0) lines.AddText(prefixText, prefixLength);
        AddLine(lines, prototype, length, suffix);
    };
    if (IsSourceType()) {
        const wchar_t* cursor = declMemberText.Text();
        // The member text may begin with an empty line, whose CR LF would otherwise be read as a
        // first record without a name.
        if (*cursor == L'\r') cursor += 2;
        const wchar_t* prototype = nullptr;
        int line = 0;
        bool isPrivate = false;
        while (NextSourceMemberDesc(cursor, &prototype, &line, &isPrivate)) {
            // One pass collects either the private members or the others, never both, so each kind
            // has its own cache.
            if (isPrivate != hidden) continue;
            const wchar_t* lineEnd = wcschr(prototype, L'\r');
            const WString first(prototype, lineEnd ? static_cast<int>(lineEnd - prototype) : TextLength(prototype));
            const int length = MemberNameLength(first.Text());
            if (length == 0) continue;
            const bool constant = first.Find(L"=[Const]") >= 0;
            const bool hasValue = FindAssign(first) >= 0;
            // A source member has no dispatch id, so its line number takes that place: any line
            // other than 0 makes a member with a value a plain property, not a default one.
            addMember(first.Text(), length, constant, hasValue ? line : 0);
        }
    } else {
        const bool builtins = IsBuiltinsInterface();
        for (int index = 0;; ++index) {
            const wchar_t* prototype = nullptr;
            long id = 0;
            bool isHidden = false;
            // The member is fetched anew for each index until null comes back. Its text is
            // released at the foot of the loop, after the line has been copied from it, and a
            // member that is not kept takes the same path.
            BSTR text = GetMemberDesc(index, &prototype, &id, &isHidden);
            if (!text) break;
            const int length = MemberNameLength(prototype);
            bool keep = isHidden == hidden && length > 0;
            // Of the built-ins interface only the names that the frame knows as keywords are
            // listed; FindMember applies the same test, so a lookup does not find what the list
            // leaves out.
            if (keep && builtins && frame) keep = frame->IsKeyword(WString(prototype, length).Text());
            if (keep) {
                const wchar_t* lineEnd = wcschr(prototype, L'\r');
                const WString first(prototype, lineEnd ? static_cast<int>(lineEnd - prototype) : TextLength(prototype));
                const bool hasValue = FindAssign(first) >= 0;
                // Members of a type that is not an object type are all listed as constants,
                // whatever their prototypes look like.
                addMember(prototype, length, notObjectType, hasValue ? (id ? id : 0) : 0);
            }
            SysFreeString(text);
        }
    }
    (hidden ? hiddenMemberLines : visibleMemberLines) = lines.TakeString();
    (hidden ? hiddenBuilt : visibleBuilt) = true;
}

// Both caches are filled at the first request and reused afterwards, so a change in the type's
// member text does not show in lists already built. The hidden lines of a library type are never
// added here.
void BrowseType::AppendMemberList(WStringBuilder& builder, int mode)
{
    if (!IsSourceType() && !resolvedTypeInfo) return;
    // A module's private members are listed only while its own sheet is current: another module's are never
    // reachable, even when that module's public names are global.
    bool visibleOnly = true;
    if (mode <= 0 && IsSourceType()) visibleOnly = !(prefixText || BelongsToCurrentSheet());
    if (!visibleBuilt) BuildMemberLines(false, mode);
    if (!visibleOnly && !hiddenBuilt) BuildMemberLines(true, mode);
    // The test for a positive mode is needed besides the bit test: kMethodsOnly is -1, which has
    // every bit set and would otherwise pass as contextual.
    const bool qualify = Language(Context().frame) == 2 && mode > 0 && (mode & kContextualBit) && !name.IsEmpty() &&
                         !(isSystem && StartsWithNoCase(name.Text(), L"Vb"));
    const WString* lists[2] = {&visibleMemberLines, visibleOnly ? nullptr : &hiddenMemberLines};
    for (const WString* list : lists) {
        if (!list) continue;
        if (mode == kMethodsOnly) {
            AddLinesWithSuffix(builder, list->Text(), JM_METHOD);
            continue;
        }
        if (!qualify) {
            builder.Add(list->Text());
            continue;
        }
        for (const wchar_t* line = list->Text(); *line;) {
            const wchar_t* end = wcschr(line, L'\n');
            builder.Add(name.Text());
            builder.AddChar(L'.');
            // The LF is copied along with the line, so each qualified line keeps its ending: "Red
            // E" in the type Color becomes "Color.Red E".
            builder.AddText(line, end ? static_cast<int>(end - line + 1) : TextLength(line));
            if (!end) break;
            line = end + 1;
        }
    }
}

void BrowseItem::AppendMembers(WStringBuilder& builder, int mode) const
{
    if (type) {
        // For a type in hand, modes below 2 and the values 16 and 18 are served; other modes, such
        // as 2 or 17, add nothing.
        if (mode < 2 || mode == 16 || mode == 18) type->AppendMemberList(builder, mode);
        return;
    }
    if (!frame || name.IsEmpty()) return;
    WString question = name;
    // A predeclared name stands for an object, not for a type. The bridge is first asked for the
    // name of its type, and the member question is then put for that type; when no type name comes
    // back, nothing is listed.
    if (IsPredeclared()) {
        if (question.LastChar() == L'.') question.DropLastChar();
        WStringBuilder typeLine;
        frame->AddNetNames(typeLine, JM_FLAG_TYPENAME, question.Text(), false, nullptr);
        BrowseItem typeItem(frame);
        typeItem.InitFromCompletionText(WString(typeLine.Text()).Left(WString(typeLine.Text()).Find(L"\r")).Text());
        if (typeItem.name.IsEmpty()) return;
        question = typeItem.name;
    }
    long flags = JM_FLAG_MEMBERS;
    // -1 has every bit set, so it must stay out of the bit tests and asks for plain members. For
    // the others the low four bits hold the mode: 17 gives contextual names and events, 18
    // contextual names and static members.
    if (mode != kMethodsOnly) {
        if (mode & kContextualBit) flags |= JM_FLAG_CONTEXTUAL;
        if (mode & kPrototypeBit) flags |= JM_FLAG_PROTOTYPE;
        if ((mode & 15) == 1) flags |= JM_FLAG_EVENTS;
        if ((mode & 15) == 2) flags |= JM_FLAG_STATIC;
    }
    frame->AddNetNames(builder, flags, question.Text(), false, nullptr);
}

// Expects one line without its CR LF, since the letter is read from the very end. "Color F"
// becomes the name "Color" with the kind kEnum; "Foo A" loses its suffix too but stays kOther. A
// line under three characters, or without the blank, is taken whole as the name. The frame is left
// as it was.
void BrowseItem::InitFromCompletionText(const wchar_t* line)
{
    type = nullptr;
    kind = BrowseKind::kOther;
    name.Assign(line);
    const int length = name.Length();
    if (length < 3 || name.CharAt(length - 2) != L' ') return;
    switch (name.CharAt(length - 1)) {
    case L'J': kind = BrowseKind::kRecord; break;
    case L'F': kind = BrowseKind::kEnum; break;
    case L'H': kind = BrowseKind::kClass; break;
    case L'M': kind = BrowseKind::kPredeclared; break;
    case L'P': kind = BrowseKind::kSpecialGlobal; break;
    default: break;
    }
    name.Truncate(length - 2);
}

// ---- Lists of a library ----

void BrowseLibrary::AppendTypeLines(WStringBuilder& builder, int mode, bool publicOnly)
{
    // Mode 0 lists every kind of type, 1 only object types and 2 only those that can be created;
    // any other value lists nothing.
    if (mode < 0 || mode > 2) return;
    for (BrowseType* type = firstType; type; type = type->nextType) {
        if (publicOnly && !type->isPublic && !type->BelongsToCurrentSheet()) continue;
        // A hidden type is still listed when it has a predeclared twin. The predeclared entries
        // themselves are left to the lists of global names.
        if (type->isHidden && !type->predeclaredTwin) continue;
        if (!type->kindSuffix || type->isPredeclared) continue;
        if (mode >= 1 && type->notObjectType) continue;
        if (mode == 2 && !type->isCreatable) continue;
        AddLine(builder, type->name.Text(), TypeLineLength(*type), type->kindSuffix);
    }
}

void BrowseLibrary::AppendGlobalNames(WStringBuilder& builder, int mode)
{
    const int language = Language(context->frame);
    for (BrowseType* type = firstType; type; type = type->nextType) {
        if (mode != 0 && !type->isPublic && !type->BelongsToCurrentSheet()) continue;
        if (type->isHidden) continue;
        if (type->isGlobal) {
            // In language 2 the members of a type that is not an object type are not listed on
            // their own; only the type's name follows below. Any mode other than 0 is reduced to
            // 1, so neither the contextual bit nor the methods-only filter reaches the member
            // list.
            if (!(type->notObjectType && language == 2)) type->AppendMemberList(builder, mode ? 1 : 0);
            if (type->notObjectType && type->kindSuffix)
                AddLine(builder, type->name.Text(), TypeLineLength(*type), type->kindSuffix);
        } else if (type->isPredeclared) {
            // The name of a predeclared entry ends in a '.', as the comparison in FindGlobalName
            // shows, and the shorter length leaves it out of the line.
            AddLine(builder, type->name.Text(), type->name.Length() - 1, JM_PREDECLAREDID);
        }
    }
}

// Unlike AppendGlobalNames, this passes the mode on unchanged, so -1 keeps only methods and the
// contextual bit can qualify names. It also keeps a hidden type as long as that type is global,
// and makes no exception by language.
void BrowseLibrary::AppendScopeNames(WStringBuilder& builder, int mode)
{
    for (BrowseType* type = firstType; type; type = type->nextType) {
        if (mode > 0 && !type->isPublic && !type->BelongsToCurrentSheet()) continue;
        if (type->isHidden && !type->isGlobal) continue;
        if (type->isGlobal) {
            type->AppendMemberList(builder, mode);
            if (type->notObjectType && type->kindSuffix)
                AddLine(builder, type->name.Text(), TypeLineLength(*type), type->kindSuffix);
        } else if (type->isPredeclared) {
            AddLine(builder, type->name.Text(), type->name.Length() - 1, JM_PREDECLAREDID);
        }
    }
}

bool BrowseLibrary::FindGlobalName(const BrowseType* filter, const wchar_t* text, WString& prototype, BrowseItem& item,
                                   bool skipHidden, BrowseItem* owner)
{
    if (!text || !*text) return false;
    WString plain(text);
    int stars = 0;
    while (stars < 2 && plain.LastChar() == L'*') plain.DropLastChar(), ++stars;
    // Predeclared entries are stored with a final '.', so the name is compared in that form. This
    // pass runs first, and a predeclared name therefore wins over a member of the same name in a
    // global type.
    WString dotted = plain.Concat(L".");
    EditorFrame* frame = context->frame;
    for (BrowseType* type = firstType; type; type = type->nextType) {
        if (!type->isPredeclared || !EqualsNoCase(type->name.Text(), dotted.Text())) continue;
        item.InitForType(type);
        if (owner) owner->InitForType(type);
        if (!stars) {
            prototype.AssignConcat3(plain.Text(), L" As ", type->GetQualifiedName().Text());
            return true;
        }
        BrowseItem value(frame);
        // A star on a predeclared name applies the arguments to the object's default member. The
        // outcome is final: if that member is missing, the search does not go on to the global
        // types.
        const bool found = type->FindMember(stars == 2 ? L"**" : L"*", value, &prototype, true, false);
        item = value;
        return found;
    }
    const bool net = Language(frame) == 2;
    for (BrowseType* type = firstType; type; type = type->nextType) {
        if (type->isPredeclared) continue;
        if (net && type->notObjectType) continue;
        // Outside the global types, a type's members count as global names only if it has a prefix
        // text, which the name must then carry, or belongs to the current sheet.
        if (!type->isGlobal && !type->prefixText && !type->BelongsToCurrentSheet()) continue;
        if (!type->IsVisibleFrom(filter)) continue;
        BrowseItem value(frame);
        // The text goes in with its stars, since the member lookup interprets them itself. Each
        // try gets a fresh item, so a failed one leaves nothing behind in the caller's.
        if (type->FindMember(text, value, &prototype, true, skipHidden)) {
            item = value;
            if (owner) owner->InitForType(type);
            return true;
        }
    }
    return false;
}

// ---- Member lookup ----

WString BrowseType::FindSourceMembers(const wchar_t* member, bool skipHidden, int* firstLine) const
{
    WStringBuilder found;
    if (firstLine) *firstLine = 0;
    if (!member) return {};
    const int length = TextLength(member);
    const wchar_t* cursor = declMemberText.Text();
    if (*cursor == L'\r') cursor += 2;
    const wchar_t* prototype = nullptr;
    int line = 0;
    bool isPrivate = false;
    while (NextSourceMemberDesc(cursor, &prototype, &line, &isPrivate)) {
        if (isPrivate && skipHidden) continue;
        if (!StartsWithNoCase(prototype, member)) continue;
        const wchar_t after = prototype[length];
        // The name must end where the searched text ends: "Foo" matches "Foo(x)" and "Foo As Long"
        // but not "Foobar". Reading at this index is within bounds because the comparison before
        // it has shown that the prototype is at least that long.
        if (after != L'\r' && after != L' ' && after != L'(' && after != 0) continue;
        const wchar_t* end = wcschr(prototype, L'\r');
        if (found.Length()) found.Add(L"\r\n");
        found.AddText(prototype, end ? static_cast<int>(end - prototype) : TextLength(prototype));
        // Only the first match sets the line; 0 means that none has been found yet, and it stays 0
        // when there is no match.
        if (firstLine && !*firstLine) *firstLine = line;
    }
    return found.TakeString();
}

namespace {

/// What the prototype of a member found says of its value.
struct ValueShape {
    // Holds until a star is found that has nothing to apply to; the lookup then fails as a whole.
    bool found = true;
    // The arguments belong to the value, so the lookup must go on to the default member of the
    // value's type.
    bool dereference = false;
    // The prototype had an '=' and has been cut there, which makes the array check in FindMember
    // apply.
    bool hasAssign = false;
};

// A trailing '*' on a name applies an argument list to the member. A member with parameters of its own takes the
// arguments itself, and its value has the declared type; a member without any (or with an empty list) hands them on
// to its value, whose default member then answers (the lookup dereferences).
ValueShape ShapeOfMember(WString& prototype, bool askValue, int& stars)
{
    ValueShape shape;
    const int nameLength = MemberNameLength(prototype.Text());
    const int eq = FindAssign(prototype);
    if (eq < 0) {
        // A member written as a statement gets parentheses, so that its arguments are not mistaken
        // for a value type: "Foo a, b" becomes "Foo(a, b)" and "Foo" becomes "Foo()".
        if (prototype.CharAt(nameLength) != L'(') {
            if (prototype.CharAt(nameLength) == L' ') {
                prototype.SetCharAt(nameLength, L'(');
            } else {
                prototype.Insert(L"(", nameLength);
            }
            prototype.Append(L")");
        }
        const int open = prototype.FindChar(L'(');
        const int close = open >= 0 ? prototype.FindMatchingParen(open) : -1;
        const bool emptyList = open >= 0 && close == open + 1;
        const int last = prototype.Length() - 1;
        if (prototype.LastChar() == L')' && close == last) {
            // "Foo()" with nothing behind it has neither parameters nor a value, so there is
            // nothing a star could apply to.
            if (emptyList && askValue) shape.found = false;
        } else if (prototype.LastChar() == L')') {
            // In "Foo() As Long()" the arguments go to the returned value's own list: one star is
            // answered with the type Long, without a step to a default member, and two stars fail.
            if (askValue && emptyList) {
                if (stars >= 2)
                    shape.found = false;
                else
                    stars = 2;
            }
        } else if (askValue && emptyList) {
            shape.dereference = true;
        }
        return shape;
    }
    shape.hasAssign = true;
    const wchar_t d = prototype.CharAt(eq + 1);
    const wchar_t last = prototype.LastChar();
    prototype.Truncate(eq);
    const int open = prototype.CharAt(nameLength) == L'(' ? nameLength : -1;
    const int close = open >= 0 ? prototype.FindMatchingParen(open) : -1;
    const bool ownArguments = open >= 0 && close > open + 1;
    const bool accessorWithoutParameters = open < 0 && (last == L'<' || last == L'>');
    // When arguments are applied, the member's own list is dropped, so "Item(Index) As Node"
    // leaves "Item As Node". The positions taken before this line are out of date afterwards.
    if (open >= 0 && close > open && askValue) prototype.Delete(open, close - open + 1);
    if (d == L'<' && last != L'>') {
        if (askValue && !accessorWithoutParameters) shape.found = false;
        return shape;
    }
    // "Nodes As NodeList" with a star has no list of its own, so the arguments pass to the default
    // member of NodeList. With "Item(Index) As Node" the list has used them up and the value is a
    // Node. A value that ends in ')' is not dereferenced either.
    if (askValue && !ownArguments && prototype.LastChar() != L')') shape.dereference = true;
    return shape;
}

} // namespace

bool BrowseType::FindMember(const wchar_t* member, BrowseItem& result, WString* prototypeOut, bool wantValue,
                            bool skipHidden)
{
    EditorFrame* frame = Context().frame;
    WString prototype;
    result.InitForFrame(frame);
    // Every failure leaves through here, so a caller that gets false finds an empty item and an
    // empty prototype, not the results of a search that was half done.
    const auto fail = [&] {
        result.Clear();
        if (prototypeOut) prototypeOut->Free();
        return false;
    };
    if (!IsSourceType() && !resolvedTypeInfo) return fail();
    WString nameText;
    int stars = 0;
    if (member) {
        nameText.Assign(member);
        if (nameText.LastChar() == L'*') nameText.DropLastChar(), stars = 1;
        if (nameText.LastChar() == L'*') nameText.DropLastChar(), stars = 2;
    }
    if (prefixText) {
        // With a prefix text of 6 characters the first 5 are compared and then removed, and the
        // name must have at least 6, so that something is left to look up.
        const int prefixLength = TextLength(prefixText) - 1;
        if (!member || nameText.Length() < prefixLength + 1 ||
            !StartsWithNoCase(nameText.Text(), WString(prefixText, prefixLength).Text()))
            return fail();
        nameText.Delete(0, prefixLength);
    }
    bool isConstant = notObjectType;
    if (IsSourceType()) {
        if (!member) return fail();
        prototype = FindSourceMembers(nameText.Text(), skipHidden, nullptr);
        if (prototype.IsEmpty()) return fail();
        isConstant = prototype.Find(L"=[Const]") >= 0;
    } else {
        // The members of such a type are constants, which have no default member and take no
        // arguments; a missing name or a star therefore fails at once.
        if (notObjectType &&
            (!member || stars || OA_GetTypeDispatchIDW(resolvedTypeInfo.Get(), nameText.Text()) == DISPID_UNKNOWN))
            return fail();
        // A null member, or a star alone, asks for the default member, whose name is fetched
        // through DISPID_VALUE. This is the path by which a dereference with "*" reaches the
        // value's default member.
        if (!member || nameText.IsEmpty()) {
            BSTR defaultName = OA_GetDispatchNameW(resolvedTypeInfo.Get(), DISPID_VALUE);
            nameText.Assign(defaultName ? defaultName : L"");
            SysFreeString(defaultName);
            if (nameText.IsEmpty()) return fail();
        }
        if (IsBuiltinsInterface() && (!frame || !frame->IsKeyword(nameText.Text()))) return fail();
        ComPtr<ITypeComp> comp = Adopt(OA_GetComp(resolvedTypeInfo.Get()));
        BSTR desc = comp ? OA_GetCompDescW(comp.Get(), nameText.Text(), Language(frame), ShortNetEnumNames(frame),
                                           AdjustTypeName, frame)
                         : nullptr;
        const int descLength = desc ? static_cast<int>(SysStringLen(desc)) : 0;
        if (descLength <= kDescriptorHeader) {
            SysFreeString(desc);
            return fail();
        }
        prototype.Assign(desc + kDescriptorHeader);
        SysFreeString(desc);
        if (prototype.FirstChar() == L'_') prototype.Delete(0, 1);
    }

    BrowseItem valueItem(frame);
    bool dereference = false;
    if (!isConstant) {
        // The shaping destroys the text, so it works on a copy; the whole prototype, with all its
        // lines, is still needed for the caller. Only the first line decides the type of the
        // value.
        WString shaped = prototype;
        const int crlf = shaped.Find(L"\r\n");
        if (crlf >= 0) shaped.Truncate(crlf);
        const bool askValue = stars > 0;
        ValueShape shape = ShapeOfMember(shaped, askValue, stars);
        if (!shape.found) return fail();
        dereference = shape.dereference;
        // Applies when two stars were given or no value is wanted: the value must then be an array
        // exactly if there are two stars. "Foo**" on "Foo As Long()" drops the "()" and goes on
        // with Long, while on "Foo As Long" it fails.
        if (shape.hasAssign && !(wantValue && stars < 2)) {
            const bool isArray = shaped.Length() >= 2 && shaped.Right(2).Equals(L"()");
            if (isArray) shaped.Truncate(shaped.Length() - 2);
            if (isArray != (stars == 2)) return fail();
        }
        // The value's type: the last word, before a final parameter list. A function's value counts as a
        // property's does, so that a chain can go on through what a method returns.
        int searchEnd = shaped.Length();
        bool generic = false; // the final group is a generic type's arguments, and belongs to the type's name
        if (shaped.LastChar() == L')') {
            const int open = shaped.FindOpenParen(shaped.Length() - 1);
            // For a generic type the blank is searched before the group but the name runs to its
            // end, so "As Dictionary(Of String, Long)" gives the whole type and not "Long)". For
            // "As Long()" the name ends before the parenthesis.
            if (open >= 0) searchEnd = open, generic = IsGenericGroup(shaped, open);
        }
        // In "Item(Index) As Node" the last blank is at 14 and the name is "Node". A text without
        // a blank before its argument list, such as "Foo(a, b)", has no value type, and the item
        // stays empty.
        const int blank = shaped.FindLastChar(L' ', searchEnd);
        if (blank >= 0 && frame) {
            const int typeEnd = generic ? shaped.Length() : searchEnd;
            const WString typeName = shaped.Mid(blank + 1, typeEnd - blank - 1);
            BrowseItem scope(frame);
            scope.InitForType(this);
            valueItem = frame->LookupSymbol(scope, typeName.Text(), nullptr);
        }
    }
    if (dereference) {
        if (!member || valueItem.IsEmpty()) return fail();
        // The counter is shared by all nested lookups of the thread. It must be lowered before any
        // return below, or later lookups that have nothing to do with this one would reach the
        // limit too early.
        static thread_local int depth = 0;
        if (depth >= kMemberLookupDepth) return fail();
        ++depth;
        BrowseItem final(frame);
        // The nested call fills the caller's prototype, which thus describes the default member
        // that answered and not the member that was named.
        const bool found = valueItem.FindMember(L"*", final, prototypeOut, true, 0);
        --depth;
        if (!found) return fail();
        result = final;
        return true;
    }
    if (isConstant) {
        const int crlf = prototype.Find(L"\r\n");
        if (crlf >= 0) prototype.Truncate(crlf);
        // The marker is removed and the value kept: "Red=[Const]5" is handed out as "Red=5".
        prototype.ReplaceFirstInPlace(L"=[Const]", L"=");
    } else {
        prototype.ReplaceCharOutsideLiterals(L':', L'=');
        // The blank in front ties the match to the start of a type name, so a longer name that
        // merely ends in this library name is left alone.
        prototype.Replace(L" KorvaneBasicCodeUnitLib.", L" ");
        // Puts back the prefix that was taken off the name before the search, again without its
        // last character.
        if (prefixText) prototype.Insert(WString(prefixText, TextLength(prefixText) - 1).Text(), 0);
    }
    result = valueItem;
    if (frame) {
        BrowseItem owner(frame);
        owner.InitForType(this);
        frame->MapResultType(owner, prototype, result);
    }
    // Copied only after the frame has seen the prototype, so that any change made there reaches
    // the caller as well.
    if (prototypeOut) *prototypeOut = prototype;
    return true;
}

bool BrowseItem::FindMember(const wchar_t* member, BrowseItem& result, WString* prototype, bool wantValue,
                            int modeOrSkipHidden) const
{
    // For a type the last argument counts only as yes or no: both 1 and 2 mean that hidden members
    // are skipped.
    if (type) return type->FindMember(member, result, prototype, wantValue, modeOrSkipHidden != 0);
    result.InitForFrame(frame);
    if (prototype) prototype->Free();
    if (!frame || name.IsEmpty()) return false;
    const long flags = modeOrSkipHidden == 1   ? JM_FLAG_MEMBER | JM_FLAG_PROTOTYPE | JM_FLAG_EVENTS
                       : modeOrSkipHidden == 2 ? JM_FLAG_MEMBER | JM_FLAG_PROTOTYPE | JM_FLAG_STATIC
                                               : JM_FLAG_MEMBER | JM_FLAG_PROTOTYPE;
    WString question;
    question.InitConcat3(name.Text(), L"|", member ? member : L"");
    WStringBuilder answer;
    frame->AddNetNames(answer, flags, question.Text(), false, nullptr);
    bool dereference = false;
    // The bridge is first asked with the star in place. If it knows no such member, the star is
    // dropped and the member itself is asked for, and its value's default member then answers. A
    // star alone has no member to fall back on and fails.
    if (!answer.Length()) {
        const int length = TextLength(member);
        if (!member || length < 2 || member[length - 1] != L'*') return false;
        question.DropLastChar();
        frame->AddNetNames(answer, flags, question.Text(), false, nullptr);
        if (!answer.Length()) return false;
        dereference = true;
    }
    WString first(answer.Text());
    const int crlf = first.Find(L"\r\n");
    if (crlf >= 0) first.Truncate(crlf);
    // An answer that ends in ')' names no value type here, so the call can return true with an
    // empty item; callers must test the item before using it.
    if (first.LastChar() != L')') {
        const int blank = first.FindLastChar(L' ');
        if (blank >= 0) result = frame->LookupSymbol(*this, first.Mid(blank + 1).Text(), nullptr);
    }
    if (dereference) {
        if (result.IsEmpty()) return false;
        // A separate item takes the outcome, because the lookup resets its result at the start and
        // would otherwise wipe the item it is working on.
        BrowseItem final(frame);
        if (!result.FindMember(L"*", final, prototype, true, 0)) return false;
        result = final;
        return true;
    }
    if (prototype) *prototype = first;
    return true;
}

// ---- The object browser's call text ----

WString MemberPrototypeText(const wchar_t* label, const WString* parameters, int parameterCount,
                            const wchar_t* valueText, bool statement)
{
    WString label_(label);
    // A constant takes no arguments and cannot be assigned to, so its text is empty.
    if (label_.Equals(L"Const:")) return {};
    // These labels settle the form and override the caller's flag; for any other label the flag
    // stands as passed.
    if (label_.Equals(L"Sub:") || label_.Equals(L"Property Let:"))
        statement = true;
    else if (label_.Equals(L"Property Get:"))
        statement = false;
    WStringBuilder text;
    if (parameterCount > 0) {
        text.AddChar(L'(');
        // "ByVal Index As Long" and "Optional Name As String" give "(Index_, Name:=_)". The comma
        // is written after a parameter and the blank before the next one, so nothing trails at the
        // end.
        for (int i = 0; i < parameterCount; ++i) {
            if (i) text.AddChar(L' ');
            WString parameter = parameters[i];
            parameter.Trim();
            if (StartsWithNoCase(parameter.Text(), L"ParamArray ")) {
                text.Add(L"...");
            } else {
                const bool optional = StartsWithNoCase(parameter.Text(), L"Optional ");
                // "Optional " has 9 characters and must go first, since the passing mode follows
                // it; "ByVal " and "ByRef " have 6 each. What remains is cut at its first blank,
                // which leaves the bare name.
                if (optional) parameter.Delete(0, 9);
                if (StartsWithNoCase(parameter.Text(), L"ByVal ") || StartsWithNoCase(parameter.Text(), L"ByRef "))
                    parameter.Delete(0, 6);
                const int blank = parameter.FindChar(L' ');
                if (blank >= 0) parameter.Truncate(blank);
                text.Add(parameter.Text());
                text.Add(optional ? L":=_" : L"_");
            }
            if (i + 1 < parameterCount) text.AddChar(L',');
        }
        text.AddChar(L')');
    }
    // Only an assignment gets a right-hand side; a function or sub called as a statement ends
    // after its arguments.
    if (statement && !label_.Equals(L"Function:") && !label_.Equals(L"Sub:")) {
        text.Add(L" = _");
        text.Add(valueText ? valueText : L"");
    }
    return text.TakeString();
}

} // namespace kvb::ide

// ---- The name callback of the automation layer ----

extern "C" void __stdcall AdjustTypeName(ITypeLib* library, BSTR* name, void* context)
{
    using namespace kvb::ide;
    kvb::Boundary([&] {
        // The callback changes the name only when all its lookups succeed; on each early return
        // the caller keeps the name it passed.
        if (!library || !name || !*name || !context) return;
        const GUID guid = TypeLibGuid(library);
        if (guid == GUID_NULL) return;
        auto* frame = static_cast<EditorFrame*>(context);
        const BrowseLibrary* found = frame->FindLibraryByGuid(guid);
        if (!found || found->name.IsEmpty()) return;
        WString joined;
        joined.InitConcat3(found->name.Text(), L".", *name);
        // The new text is allocated before the old one is released, so when memory runs out the
        // name stays valid and unqualified. For the type Node in the library Trees the result is
        // "Trees.Node".
        if (BSTR replaced = joined.AllocBSTR()) {
            SysFreeString(*name);
            *name = replaced;
        }
    });
}
