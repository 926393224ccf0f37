// The declaration scanner. Three walks over a sheet's logical lines: types, enums, delegates and Def statements;
// module-level variables and constants; procedures, declares and events. Each walk asks the view only for lines
// whose kind can matter to it, and reads their words with a LineScanner.
#include "ide/editor/scanner/declaration_scanner.h"

#include "ide/editor/model/edit_view.h"
#include "ide/editor/model/line_text.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/model/sheet_host.h"
#include "ide/editor/text/char_class.h"
#include "ide/editor/text/ident_table.h"
#include "ide/frame/window/pending_update.h"

#include <new>
#include <string>

namespace kvb::ide {

namespace {

// Turns a sheet's text into source type records and name tables, and answers questions about local
// names, `Me`, types and events. ScanDeclarations drives three walks that share one DeclScan; the
// first stores Def types and finished type records on the sheet, the other two fill the module's
// own record, which is added last. Names gathered on the way become privateNames_ and
// publicNames_, and a set privateNames_ stops later scans. FindLocalDeclaration does its own walks
// over a procedure, while DescribeMe, AppendTypeList and FindEventText first ask for the scan.
constexpr wchar_t kTypeSuffixes[] = L"%&!#$@?";
constexpr wchar_t kNewValue[] = L"=NewValue";
constexpr wchar_t kConstMark[] = L"[Const]";

bool IsTypeSuffix(wchar_t unit)
{
    return unit && std::wstring_view(kTypeSuffixes).find(unit) != std::wstring_view::npos;
}

bool IsNetLanguage(int language) { return language == static_cast<int>(Dialect::kNet); }

std::wstring Compacted(std::wstring text)
{
    WString holder(text.c_str());
    holder.CompactSpaces();
    return holder.Text();
}

/// Index of `part` outside double-quoted literals, from `from`; npos when absent.
size_t FindOutsideQuotes(const std::wstring& text, const wchar_t* part, size_t from = 0)
{
    std::wstring_view wanted(part);
    bool inString = false;
    // The loop starts at 0 even for a later `from`, because whether a position lies inside a
    // literal depends on every quote before it. A doubled quote flips the state twice and so
    // leaves it as it was.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'"') inString = !inString;
        if (!inString && i >= from && text.compare(i, wanted.size(), wanted) == 0) return i;
    }
    return std::wstring::npos;
}

void ReplaceOutsideQuotes(std::wstring& text, wchar_t from, wchar_t to)
{
    bool inString = false;
    for (wchar_t& unit : text) {
        if (unit == L'"')
            inString = !inString;
        else if (!inString && unit == from)
            unit = to;
    }
}

// Drops the type suffixes that stand outside literals and before `end`. The text gets shorter, so
// a position found earlier no longer holds and has to be searched for again.
void RemoveSuffixesOutsideQuotes(std::wstring& text, size_t end = std::wstring::npos)
{
    std::wstring out;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t unit = text[i];
        if (unit == L'"') inString = !inString;
        if (!inString && i < end && IsTypeSuffix(unit)) continue;
        out.push_back(unit);
    }
    text = std::move(out);
}

/// The identifier (or bracketed name) at the start of a text, and where it ends.
size_t NameEnd(const std::wstring& text)
{
    if (text.empty()) return 0;
    if (text[0] == L'[') {
        size_t close = text.find(L']');
        return close == std::wstring::npos ? text.size() : close + 1;
    }
    size_t i = 0;
    while (i < text.size() && IdentCharClass::IsIdentifierChar(text[i])) ++i;
    return i;
}

/// The type text for a name's first character and suffix.
std::wstring TypeOfName(const Sheet& sheet, const std::wstring& name, wchar_t suffix)
{
    return sheet.TypeSuffixText(name.empty() ? 0 : name[0], suffix);
}

// ---- The scan's accumulator ----

struct DeclScan {
    explicit DeclScan(Sheet& scanned) : sheet(scanned) {}

    Sheet& sheet;
    WStringBuilder privateList;
    WStringBuilder publicList;
    DeclarationRecord module;
    /// Class and object modules also list their public names as members, after a '.'.
    bool listsMembers = false;
    bool net = false;

    // Pass 1: the Enum, Type or Structure being collected.
    bool collecting = false;
    // Set for Structure but not for Type; when it is set, AddMemberLine cuts a leading Private,
    // Dim or Public off a member.
    bool inStructure = false;
    // The value of the last Enum member. Starting at -1 gives 0 to a first member that has no
    // value of its own.
    int counter = -1;
    DeclarationRecord record;

    // Pass 2: nesting of procedures, whose lines are not module-level.
    int depth = 0;

    // Lists a name with a blank after it. With listsMembers set, a public `Run` goes in twice, as
    // `Run .Run `, while a private name gets no dotted entry.
    void AddName(const std::wstring& name, bool isPublic)
    {
        WStringBuilder& list = isPublic ? publicList : privateList;
        list.AddText(name.data(), static_cast<int>(name.size()));
        list.AddChar(L' ');
        if (isPublic && listsMembers) {
            publicList.AddChar(L'.');
            publicList.AddText(name.data(), static_cast<int>(name.size()));
            publicList.AddChar(L' ');
        }
    }

    void FinishRecord()
    {
        if (collecting) sheet.AddSourceType(record);
        record = DeclarationRecord();
        collecting = false;
    }
};

std::wstring FromWord(const LineScanner& scanner)
{
    WString rest = scanner.RestFromWord();
    std::wstring text = rest.Text();
    size_t first = text.find_first_not_of(L" \t");
    return first == std::wstring::npos ? std::wstring() : text.substr(first);
}

std::wstring CutAndCompact(const std::wstring& text)
{
    WString holder(text.c_str());
    holder.CutComment();
    holder.CompactSpaces();
    return holder.Text();
}

// ---- Pass 1: types, enums, delegates and Def statements ----

void ReadDefStatement(DeclScan& scan, LineScanner& scanner, TypeCode type)
{
    // Steps over the Def word. For `A-C, X` the first round sets A, B and C, the second sets X.
    scanner.Advance();
    auto letter = [](const WString& word) -> wchar_t {
        wchar_t unit = word.FirstChar();
        if (unit >= 128) return 0;
        return unit >= L'a' && unit <= L'z' ? unit - L'a' + L'A' : unit;
    };
    while (scanner.HasWord()) {
        wchar_t first = letter(scanner.TakeWord());
        wchar_t last = first;
        if (scanner.Word().Equals(L"-")) {
            scanner.Advance();
            last = letter(scanner.TakeWord());
        }
        for (wchar_t unit = first; unit <= last && unit < 256; ++unit)
            scan.sheet.SetDefType(unit, static_cast<std::uint16_t>(type));
        if (!scanner.Accept(L",")) break;
    }
}

// Makes one member line from a line inside the open block. In an Enum a first `Red` becomes `Red
// As Long=[Const]0`; elsewhere `x As Integer` becomes `x As Integer=NewValue As Integer`, and a
// member without a type is taken as Variant.
void AddMemberLine(DeclScan& scan, LineWalk& walk, LineScanner& scanner)
{
    std::wstring member = CutAndCompact(FromWord(scanner));
    if (member.empty()) return;
    if (scan.inStructure) {
        for (const wchar_t* prefix : {L"Private ", L"Dim ", L"Public "}) {
            size_t size = TextLength(prefix);
            if (member.size() > size &&
                CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, member.c_str(), static_cast<int>(size), prefix,
                               static_cast<int>(size)) == CSTR_EQUAL) {
                member.erase(0, size);
                break;
            }
        }
    }
    if (scan.record.kind == SourceTypeKind::kEnum) {
        size_t equals = FindOutsideQuotes(member, L"=");
        if (equals == std::wstring::npos) {
            member += L" As Long=[Const]";
            member += std::to_wstring(++scan.counter);
        } else {
            // Quietly: the engine folds constants and built-ins that have no effects, and declines anything else.
            WString value = scan.sheet.Host().EvaluateSimple(member.substr(equals + 1).c_str());
            // The next member without a value counts on from here: after `A = 5`, a bare `B` gets
            // 6.
            scan.counter = value.ToInt();
            // Only the '=' is replaced; the expression stays as it was written, and its computed
            // value serves just the counter.
            member.replace(equals, 1, L" As Long=[Const]");
        }
    } else {
        size_t as = FindOutsideQuotes(member, L" As ");
        std::wstring type = as == std::wstring::npos ? L" As Variant" : member.substr(as);
        if (as == std::wstring::npos) member += type;
        member += kNewValue;
        member += type;
    }
    scan.record.AppendMember(walk.firstLine, member.c_str());
}

// Records a delegate as a type with one member called Invoke. A Sub's member shows no parentheses,
// so the parameter list `(a As Long)` gives `Invoke a As Long`.
void CompleteDelegate(DeclScan& scan, LineWalk& walk, LineScanner& scanner, bool isSub, const std::wstring& name)
{
    scanner.Advance();
    std::wstring prototype = L"Invoke";
    prototype += FromWord(scanner);
    WString normalized = NormalizePrototype(prototype.c_str(), scan.sheet);
    std::wstring text = normalized.Text();
    ReplaceOutsideQuotes(text, L'=', L':');
    if (isSub) {
        size_t open = text.find(L'(');
        if (open != std::wstring::npos) text[open] = L' ';
        size_t close = text.rfind(L')');
        if (close != std::wstring::npos) text.erase(close, 1);
        while (!text.empty() && text.back() == L' ') text.pop_back();
    } else if (!text.empty() && text.back() == L')') {
        text += TypeOfName(scan.sheet, name, name.empty() ? 0 : name.back());
    }
    if (!scan.record.isPublic) text.insert(0, 1, L'_');
    scan.record.AppendMember(walk.firstLine, text.c_str());
    // A delegate has no body lines to wait for, so its record is finished here instead of at the
    // next block.
    scan.collecting = true;
    scan.FinishRecord();
}

bool OnTypeLine(LineWalk& walk)
{
    DeclScan& scan = *static_cast<DeclScan*>(walk.context);
    LineKind kind = walk.kind;
    // An opening line finishes the previous record just as a closing line does, so a block that
    // lacks its End is still added when the next Enum, Type or Structure opens.
    if ((kind & line_kind::kRecordBlock) && line_kind::StatementOf(kind) != line_kind::kDelegate) {
        scan.FinishRecord();
        if (kind & line_kind::kClosesBlock) return true;
    }
    LineScanner scanner(walk.text, walk.length, ScanMode::kCutComments);
    if (!scanner.HasWord() || scanner.AtComment()) return true;

    // Def statements are read outside the Net dialect only. The test comes before the member test
    // below, so a Def line is not taken for a member of an open block.
    if (!scan.net) {
        const WString& word = scanner.Word();
        TypeCode type = DefStatementType(word.Text(), word.Length());
        if (type != TypeCode::kDefault) {
            ReadDefStatement(scan, scanner, type);
            return true;
        }
    }

    bool opener = (kind & line_kind::kOpensBlock) && (kind & line_kind::kRecordBlock);
    if (!opener) {
        if (scan.collecting) AddMemberLine(scan, walk, scanner);
        return true;
    }

    bool isPublic = true;
    if (scanner.Accept(L"Private"))
        isPublic = false;
    else
        scanner.Accept(L"Public");
    bool isDelegate = false, isSub = false;
    SourceTypeKind typeKind = SourceTypeKind::kRecord;
    bool structure = false;
    if (scanner.Accept(L"Delegate")) {
        isDelegate = true;
        if (scanner.Accept(L"Sub"))
            isSub = true;
        else if (!scanner.Accept(L"Function"))
            return true;
    } else if (scanner.Accept(L"Enum")) {
        typeKind = SourceTypeKind::kEnum;
    } else if (scanner.Accept(L"Structure")) {
        structure = true;
    } else if (!scanner.Accept(L"Type")) {
        return true;
    }
    std::wstring name = scanner.Word().Text();
    // A bracketed name is left out of the list and a missing one is listed as `?`. The listing is
    // public whatever the access word; the record's isPublic keeps the difference.
    if (name.empty() || name[0] != L'[') scan.AddName(name.empty() ? L"?" : name, true);

    scan.record = DeclarationRecord();
    scan.record.line = walk.firstLine;
    scan.record.isPublic = isPublic;
    scan.record.kind = typeKind;
    scan.record.name = WString(name.c_str());
    scan.counter = -1;
    scan.inStructure = structure;
    scan.collecting = true;
    if (isDelegate) CompleteDelegate(scan, walk, scanner, isSub, name);
    return true;
}

// ---- Pass 2: module-level variables and constants ----

struct Declarator {
    std::wstring name;
    // For a variable, the text from the name up to `As`, with its suffix and dimensions; for a
    // constant, the whole declarator with type and value.
    std::wstring text;
    std::wstring type;
    wchar_t suffix = 0;
    bool isArray = false;
};

/// Reads one declarator; the scanner stops on the ',' after it or at the end.
Declarator ReadDeclarator(LineScanner& scanner, bool constant)
{
    Declarator declarator;
    const std::wstring text = scanner.Text().Text();
    int start = scanner.WordStart();
    while (start < static_cast<int>(text.size()) && IsBlankChar(text[start])) ++start;
    declarator.name = scanner.TakeWord().Text();
    if (scanner.Word().Length() == 1 && IsTypeSuffix(scanner.Word().FirstChar())) {
        declarator.suffix = scanner.Word().FirstChar();
        scanner.Advance();
    }
    if (scanner.Word().Equals(L"(")) {
        declarator.isArray = true;
        scanner.SkipGroup();
    }
    int end = scanner.WordStart();
    if (constant) {
        WString rest(text.c_str() + start);
        // A constant's end is looked up in the raw text, running to the line's end when there is
        // no ','. The scanner is then moved on to the same place, so the caller finds the ',' as
        // its next word.
        int comma = rest.FindCharAtTopLevel(L',');
        int stop = comma == kNone ? rest.Length() : comma;
        declarator.text = std::wstring(text, start, stop);
        while (scanner.HasWord() && scanner.Position() <= start + stop) scanner.Advance();
        return declarator;
    }
    declarator.text = std::wstring(text, start, end - start);
    if (scanner.Accept(L"As")) {
        // `New` is passed over, so `As New Foo` gives the plain type `Foo`.
        scanner.Accept(L"New");
        if (scanner.IsIdentifierWord() || scanner.Word().FirstChar() == L'[') {
            declarator.type = scanner.TakeWord().Text();
            while (scanner.Word().Equals(L".")) {
                scanner.Advance();
                declarator.type += L'.';
                declarator.type += scanner.TakeWord().Text();
            }
            // A group after the type may hold constructor arguments, as in `As New Foo(1)`, or
            // generic arguments. Only one whose first word is `Of` becomes part of the type.
            if (scanner.Word().Equals(L"(")) {
                int groupStart = scanner.WordStart();
                scanner.Advance();
                bool generic = scanner.Word().CompareHead(L"Of", 3) == 0 && scanner.Word().Length() == 2;
                while (scanner.HasWord() && !scanner.Word().Equals(L")")) scanner.SkipGroup(), scanner.Advance();
                int groupEnd = scanner.Position();
                scanner.Advance();
                // A generic type keeps its "(Of ...)" part; the frame's type lookup resolves the arguments.
                if (generic) declarator.type += Compacted(std::wstring(text, groupStart, groupEnd - groupStart));
            }
        }
    }
    // Whatever else stands before the next ',', such as an initial value, is passed over. Groups
    // are skipped whole, so the inner comma of `= F(1, 2)` does not end the declarator.
    while (scanner.HasWord() && !scanner.Word().Equals(L",")) {
        if (scanner.Word().Equals(L"("))
            scanner.SkipGroup();
        else
            scanner.Advance();
    }
    return declarator;
}

/// What a declaration's text is made for.
enum class Purpose {
    /// A member line of the module: the "=NewValue" and "[Const]" parts, and the default type.
    kMember,
    /// The answer to a question about a local name: the default type, nothing more.
    kLookup,
    /// The same without a default type.
    kLookupUntyped,
};

// Builds the text of one variable; the purpose decides how much is added. As a member line `a() As
// Long` becomes `a(...) As Long=NewValue As Long`, while a lookup stops at `a(...) As Long`.
std::wstring VariablePrototype(const Sheet& sheet, const Declarator& declarator, Purpose purpose = Purpose::kMember)
{
    std::wstring text = declarator.text;
    if (!declarator.type.empty()) {
        text += L" As ";
        text += declarator.type;
    }
    RemoveSuffixesOutsideQuotes(text);
    text = Compacted(text);
    for (size_t at; (at = text.find(L"()")) != std::wstring::npos;) text.replace(at, 2, L"(...)");
    size_t as = FindOutsideQuotes(text, L" As ");
    if (as == std::wstring::npos && purpose != Purpose::kLookupUntyped) {
        text += TypeOfName(sheet, declarator.name, declarator.suffix);
        as = FindOutsideQuotes(text, L" As ");
    }
    if (purpose != Purpose::kMember) return text;
    std::wstring type = as == std::wstring::npos ? L" As Variant" : text.substr(as);
    text += kNewValue;
    text += type;
    return text;
}

// Builds the text of one constant. As a member line `Max As Long = 10` becomes `Max As
// Long=[Const]10`; a constant without '=' comes back with neither a default type nor the mark.
std::wstring ConstantPrototype(const Sheet& sheet, const Declarator& declarator, Purpose purpose = Purpose::kMember)
{
    std::wstring text = declarator.text;
    size_t equals = FindOutsideQuotes(text, L"=");
    // Only the name carries a suffix; the value keeps its own characters, as in &H10.
    RemoveSuffixesOutsideQuotes(text, equals);
    text = Compacted(text);
    equals = FindOutsideQuotes(text, L"=");
    if (equals == std::wstring::npos) return text;
    size_t before = equals, after = equals + 1;
    while (before > 0 && text[before - 1] == L' ') --before;
    while (after < text.size() && text[after] == L' ') ++after;
    text.replace(before, after - before, L"=");
    // The mark goes in behind the '=', so `before` still points at the '=' when the type is
    // inserted in front of it next.
    if (purpose == Purpose::kMember) text.insert(before + 1, kConstMark);
    if (purpose != Purpose::kLookupUntyped && FindOutsideQuotes(text.substr(0, before), L" As ") == std::wstring::npos)
        text.insert(before, TypeOfName(sheet, declarator.name, declarator.suffix));
    return text;
}

bool OnVariableLine(LineWalk& walk)
{
    DeclScan& scan = *static_cast<DeclScan*>(walk.context);
    LineKind kind = walk.kind;
    // The opening and closing lines of procedures are wanted here just to keep count of the
    // nesting. A closing line at depth 0 leaves the count at 0, so it does not upset the lines
    // after it.
    if (kind & line_kind::kProcedureLevel) {
        if (kind & line_kind::kOpensBlock) ++scan.depth;
        if ((kind & line_kind::kClosesBlock) && scan.depth > 0) --scan.depth;
        return true;
    }
    if (scan.depth > 0) return true;

    LineScanner scanner(walk.text, walk.length, ScanMode::kCutComments);
    bool isPrivate = scanner.Accept(L"Private");
    bool isPublic = !isPrivate && scanner.Accept(L"Public");
    bool isDim = !isPrivate && !isPublic && scanner.Accept(L"Dim");
    bool isGlobal = !isPrivate && !isPublic && !isDim && scanner.Accept(L"Global");
    if (isGlobal) isPublic = true;
    scanner.Accept(L"WithEvents");
    bool constant = false;
    // After Private or Public, a Declare is left to the third walk. A line with none of the four
    // leading words counts only if it has Const, and is then private.
    if (!isDim && !isGlobal) {
        if (scanner.Word().CompareHead(L"Declare", 8) == 0 && scanner.Word().Length() == 7) return true;
        constant = scanner.Accept(L"Const");
        if (!isPrivate && !isPublic && !constant) return true;
    }
    while (scanner.HasWord() && !scanner.AtComment()) {
        Declarator declarator = ReadDeclarator(scanner, constant);
        if (!declarator.name.empty()) {
            std::wstring text =
                constant ? ConstantPrototype(scan.sheet, declarator) : VariablePrototype(scan.sheet, declarator);
            if (!isPublic) text.insert(0, 1, L'_');
            scan.module.AppendMember(walk.firstLine, text.c_str());
            scan.AddName(declarator.name, isPublic);
        }
        if (!scanner.Accept(L",")) break;
    }
    return true;
}

// ---- Pass 3: procedures, declares and events ----

constexpr LineKind kProcedureOpeners = line_kind::kOpensBlock | line_kind::kProcedureLevel;
constexpr LineKind kProcedureEnds = line_kind::kClosesBlock | line_kind::kProcedureLevel;

/// The parameter list's last parameter taken off, and its type.
std::wstring TakeLastParameter(const Sheet& sheet, std::wstring& text)
{
    // Serves Property Let and Set, whose last parameter is the value assigned: `Item(i As Long, v
    // As String)` is cut to `Item(i As Long)` and ` As String` is returned. With no usable
    // parentheses the text stays as it is and Variant is returned.
    size_t open = FindOutsideQuotes(text, L"(");
    size_t close = text.rfind(L')');
    if (open == std::wstring::npos || close == std::wstring::npos || close < open) return L" As Variant";
    std::wstring list = text.substr(open + 1, close - open - 1);
    size_t comma = std::wstring::npos;
    // Only a comma at depth 0 separates parameters; one inside an inner group, as in `a(1, 2)`,
    // must not.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < list.size(); ++i) {
        wchar_t unit = list[i];
        if (unit == L'"') inString = !inString;
        if (inString) continue;
        if (unit == L'(')
            ++depth;
        else if (unit == L')')
            --depth;
        else if (unit == L',' && depth == 0)
            comma = i;
    }
    std::wstring last = comma == std::wstring::npos ? list : list.substr(comma + 1);
    list.erase(comma == std::wstring::npos ? 0 : comma);
    while (!list.empty() && list.back() == L' ') list.pop_back();
    text.replace(open + 1, close - open - 1, list);
    size_t as = FindOutsideQuotes(last, L" As ");
    if (as != std::wstring::npos) {
        std::wstring type = last.substr(as);
        // OnProcedureLine has already turned the '=' of a default value into ':', so a default is
        // cut off here.
        size_t colon = FindOutsideQuotes(type, L":");
        if (colon != std::wstring::npos) type.erase(colon);
        while (!type.empty() && type.back() == L' ') type.pop_back();
        return type;
    }
    size_t first = last.find_first_not_of(L' ');
    std::wstring name = first == std::wstring::npos ? std::wstring() : last.substr(first);
    return TypeOfName(sheet, name, 0);
}

bool OnProcedureLine(LineWalk& walk)
{
    DeclScan& scan = *static_cast<DeclScan*>(walk.context);
    // While a procedure is open the mask asks for closing lines, and only one with both bits set
    // switches it back to openers. Until then no line is read as a header.
    if (walk.mask == kProcedureEnds) {
        if ((walk.kind & kProcedureEnds) == kProcedureEnds) walk.mask = kProcedureOpeners;
        return true;
    }
    LineScanner scanner(walk.text, walk.length, ScanMode::kCutComments);
    // An event has no body, so the mask is left alone. It goes to the event lines of the module
    // rather than to its members, and its name is listed as public.
    if (line_kind::StatementOf(walk.kind) == line_kind::kEvent) {
        scanner.Accept(L"Public");
        scanner.Accept(L"Event");
        std::wstring name = scanner.Word().Text();
        if (name.empty()) return true;
        scan.AddName(name, true);
        WString prototype = NormalizePrototype(FromWord(scanner).c_str(), scan.sheet);
        scan.module.AppendEvent(prototype.Text());
        return true;
    }

    bool isPublic = false, isDeclare = false;
    ProcedureKind kind = ProcedureKind::kNone;
    WString header = scanner.ReadProcedureHeader(scan.net, &isPublic, &kind, &isDeclare);
    if (header.IsEmpty()) return true;
    std::wstring name = header.Text();
    if (size_t cut = name.find(L" ["); cut != std::wstring::npos) name.erase(cut);

    std::wstring text;
    if (isDeclare) {
        // In a Declare, Lib and Alias with their strings stand between name and parameters and are
        // passed over: `Beep Lib "x" Alias "y" (n As Long)` becomes `Beep(n As Long)`.
        text = name;
        scanner.Advance();
        if (scanner.Word().Length() == 1 && IsTypeSuffix(scanner.Word().FirstChar())) {
            text += scanner.Word().Text();
            scanner.Advance();
        }
        if (scanner.Accept(L"Lib")) scanner.Advance();
        if (scanner.Accept(L"Alias")) scanner.Advance();
        std::wstring rest = FromWord(scanner);
        if (!rest.empty() && rest[0] != L'(') text += L' ';
        text += rest;
    } else {
        text = FromWord(scanner);
    }

    WString normalized = NormalizePrototype(text.c_str(), scan.sheet);
    text = normalized.Text();
    // From here on an '=' outside literals can only come from the `=>` or `=<` added at the end,
    // so default values do not look like those marks.
    ReplaceOutsideQuotes(text, L'=', L':');
    switch (kind) {
    case ProcedureKind::kSub: {
        // A Sub is shown as it is called, without parentheses: `Run(a As Long)` becomes `Run a As
        // Long`, and `Run()` becomes `Run`.
        size_t open = FindOutsideQuotes(text, L"(");
        if (open != std::wstring::npos) text[open] = L' ';
        size_t close = text.rfind(L')');
        if (close != std::wstring::npos) text.erase(close, 1);
        while (!text.empty() && text.back() == L' ') text.pop_back();
        break;
    }
    case ProcedureKind::kFunction:
    case ProcedureKind::kPropertyGet:
        // NormalizePrototype leaves a return type behind the list, so a text that ends in ')' is
        // taken to have none and gets the default for its name.
        if (!text.empty() && text.back() == L')') text += TypeOfName(scan.sheet, name, 0);
        break;
    case ProcedureKind::kPropertyLet:
    case ProcedureKind::kPropertySet: {
        std::wstring type = TakeLastParameter(scan.sheet, text);
        text += type;
        break;
    }
    default: break;
    }
    scan.AddName(name, isPublic);
    // The mark at the end tells the reading side of a property from the writing side: `=>` for
    // Get, `=<` for Let and Set.
    if (kind == ProcedureKind::kPropertyGet)
        text += L"=>";
    else if (kind == ProcedureKind::kPropertyLet || kind == ProcedureKind::kPropertySet)
        text += L"=<";
    if (!isPublic) text.insert(0, 1, L'_');
    scan.module.AppendMember(walk.firstLine, text.c_str());
    // A Declare has no End line; waiting for one would skip the headers that follow it up to the
    // next procedure's end.
    if (!isDeclare) walk.mask = kProcedureEnds;
    return true;
}

} // namespace

// ---- Records ----

void DeclarationRecord::AppendMember(int memberLine, const wchar_t* prototype)
{
    memberLines.AddNumber(memberLine, 10, 0);
    memberLines.AddChar(L':');
    memberLines.Add(prototype);
    memberLines.Add(L"\r\n");
}

void DeclarationRecord::AppendEvent(const wchar_t* prototype)
{
    eventLines.Add(prototype);
    eventLines.Add(L"\r\n");
}

// ---- Prototypes ----

WString NormalizePrototype(const wchar_t* source, const Sheet& sheet)
{
    // Brings a header into one form: a closed parameter list, suffixes written out as types, and
    // default types for parameters that have none. `F%(a, b$)` becomes `F(a As Variant, b As
    // String) As Integer` when the default for `a` is Variant.
    WString holder(source);
    holder.CutComment();
    holder.CompactSpaces();
    std::wstring text = holder.Text();

    // A name with no parameter list gets an empty one.
    size_t nameEnd = NameEnd(text);
    if (nameEnd == text.size()) {
        text += L"()";
    } else {
        size_t after = nameEnd;
        // The list is put behind a suffix, not before it: `F%` becomes `F%()`. The suffix has to
        // stay next to the name, since below it counts only after an identifier character.
        if (std::wstring_view(L",=%?&!#$@").find(text[after]) != std::wstring_view::npos) ++after;
        size_t next = after;
        while (next < text.size() && IsBlankChar(text[next])) ++next;
        if (next >= text.size() || text[next] != L'(') text.insert(after, L"()");
    }

    // Suffix characters become type texts: the name's moves to the end, a parameter's stays in place.
    std::wstring out;
    std::wstring nameType;
    bool inString = false;
    // Set at the first '(' and kept, so only a suffix ahead of the list is moved to the end as the
    // name's type.
    bool inParameters = false;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t unit = text[i];
        if (unit == L'"') inString = !inString;
        if (inString || unit == L'"') {
            out.push_back(unit);
            continue;
        }
        if (unit == L'(') {
            ++depth;
            inParameters = true;
        } else if (unit == L')') {
            --depth;
        } else if (unit == L'=' && depth > 0) {
            // A default value is copied as it stands, up to the next ',' or ')'.
            size_t j = i;
            bool quoted = false;
            int inner = 0;
            for (; j < text.size(); ++j) {
                if (text[j] == L'"') quoted = !quoted;
                if (quoted) continue;
                if (text[j] == L'(')
                    ++inner;
                else if (text[j] == L')' && inner-- == 0)
                    break;
                else if (text[j] == L',' && inner == 0)
                    break;
            }
            out.append(text, i, j - i);
            // The loop's ++i then lands on the ',' or ')' itself, so a closing ')' is still
            // counted in `depth`.
            i = j - 1;
            continue;
        }
        // A suffix counts only right behind an identifier character; a `&` standing alone is
        // copied. One for which SuffixTypeText gives null is dropped without a type.
        if (IsTypeSuffix(unit) && i > 0 && IdentCharClass::IsIdentifierChar(text[i - 1])) {
            const wchar_t* type = SuffixTypeText(unit);
            if (!inParameters && nameType.empty())
                nameType = type ? type : L"";
            else if (type)
                out += type;
            continue;
        }
        out.push_back(unit);
    }
    text = Compacted(out + nameType);

    if (text.find(L'(') == std::wstring::npos) text += L"()";
    size_t open = text.find(L'(');
    int quotes = 0;
    for (size_t i = open; i < text.size(); ++i) quotes += text[i] == L'"';
    // An unfinished literal is closed before the parentheses are counted; otherwise a ')' added
    // behind it would become part of the literal.
    if (quotes % 2) text += L'"';
    int balance = 0;
    inString = false;
    for (wchar_t unit : text) {
        if (unit == L'"')
            inString = !inString;
        else if (!inString && unit == L'(')
            ++balance;
        else if (!inString && unit == L')')
            --balance;
    }
    // Adds what is missing at the end of an unfinished header: `F(a, b` becomes `F(a, b)`. Surplus
    // ')' make the balance negative and add nothing.
    for (; balance > 0; --balance) text += L')';

    // Every parameter without a type gets its default type.
    std::wstring typed;
    size_t i = 0;
    open = text.find(L'(');
    typed.append(text, 0, open + 1);
    i = open + 1;
    depth = 1;
    inString = false;
    size_t parameterStart = i;
    // Copies the parameter ending at `end` and gives it a type if it has none, in front of a
    // default value: `Optional n = 5` becomes `Optional n As Variant = 5` where Variant is the
    // default. The blank parameter of an empty list gets nothing.
    auto closeParameter = [&](size_t end) {
        std::wstring parameter = text.substr(parameterStart, end - parameterStart);
        typed += parameter;
        size_t first = parameter.find_first_not_of(L' ');
        if (first == std::wstring::npos || FindOutsideQuotes(parameter, L" As ") != std::wstring::npos) return;
        std::wstring name = parameter.substr(first);
        // Each word is taken off at most once, in this order, so `Optional ByVal n` is reduced to
        // `n`; the default type must come from the name's first letter, not the modifier's.
        for (const wchar_t* modifier : {L"ParamArray ", L"Optional ", L"ByVal ", L"ByRef "}) {
            size_t size = TextLength(modifier);
            if (name.size() > size &&
                CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), static_cast<int>(size), modifier,
                               static_cast<int>(size)) == CSTR_EQUAL)
                name.erase(0, size);
        }
        // The search begins where this parameter starts in `typed`, so the default value of an
        // earlier one is not found.
        size_t value = FindOutsideQuotes(typed, L"=", typed.size() - parameter.size());
        std::wstring type = TypeOfName(sheet, name, 0);
        if (value != std::wstring::npos) {
            while (value > 0 && typed[value - 1] == L' ') --value;
            typed.insert(value, type);
        } else {
            while (!typed.empty() && typed.back() == L' ') typed.pop_back();
            typed += type;
        }
    };
    for (; i < text.size(); ++i) {
        wchar_t unit = text[i];
        if (unit == L'"') inString = !inString;
        if (inString) continue;
        if (unit == L'(') {
            ++depth;
        } else if (unit == L')') {
            if (--depth == 0) {
                closeParameter(i);
                typed.append(text, i, std::wstring::npos);
                break;
            }
        } else if (unit == L',' && depth == 1) {
            closeParameter(i);
            typed.push_back(L',');
            parameterStart = i + 1;
        }
    }
    // If the closing ')' was not reached, `typed` is incomplete and the text without default types
    // is used instead.
    if (depth != 0) typed = text;
    return WString(Compacted(typed).c_str());
}

// ---- The scan ----

void Sheet::ScanDeclarations()
{
    if (!IsCodeSheet() || !view_ || readingDirectives_) return;
    ReadDirectives();
    // A set privateNames_ marks a finished scan. scanning_ turns away a call that comes in while
    // the walks run, when the tables do not exist yet.
    if (privateNames_ || scanning_) return;
    scanning_ = true;
    view_->GetHeaderEndLine();

    DeclScan scan(*this);
    scan.net = IsNetLanguage(host_.GetCurrentLanguage());

    LineWalk walk;
    // No line kind is asked for, because the plain lines inside a block must reach OnTypeLine as
    // well.
    walk.Init(&scan, OnTypeLine, 0);
    view_->WalkLines(walk, 0);
    // A block still open at the end of the sheet is dropped, not added.
    scan.record = DeclarationRecord();
    scan.collecting = false;

    DeclarationRecord& module = scan.module;
    if (moduleKind_ == ModuleKind::kMacro || moduleKind_ == ModuleKind::kModule) {
        module.kind = SourceTypeKind::kCodeModule;
        module.name.Assign(L" ");
        WString caption = host_.GetSheetCaption(*this);
        module.caption.InitConcat3(L"(", caption.Get(), L")");
    } else {
        module.kind = moduleKind_ == ModuleKind::kObject ? SourceTypeKind::kObjectModule : SourceTypeKind::kClassModule;
        WString name = ModuleName();
        module.name.Assign(name.IsEmpty() ? L"?" : name.Get());
        // Set after the first walk, so type names have no dotted entry, while the module's own
        // name and the public names of the next two walks have one.
        scan.listsMembers = true;
        scan.AddName(module.name.Text(), true);
    }

    walk.Init(&scan, OnVariableLine, line_kind::kTyped | line_kind::kProcedureLevel);
    view_->WalkLines(walk, 0);
    walk.Init(&scan, OnProcedureLine, kProcedureOpeners);
    view_->WalkLines(walk, 0);
    // The module's record is added last because the two walks above fill it.
    AddSourceType(scan.module);

    privateNames_.reset(new (std::nothrow) IdentTable(scan.privateList.Get()));
    publicNames_.reset(new (std::nothrow) IdentTable(scan.publicList.Get()));
    if (IsCurrent()) host_.RequestUpdate(static_cast<std::uint32_t>(PendingUpdate::RepaintPanes));
    scanning_ = false;
}

// ---- Declarations of local names ----

namespace {

struct LocalSearch {
    const Sheet* sheet;
    std::wstring name;
    /// The first walk: declarations on the caret's own statement, and ReDim statements.
    bool firstWalk = true;
    int procedureLine = 0;
    std::wstring found;
    bool done = false;
};

bool SameName(const std::wstring& a, const std::wstring& b)
{
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

/// Reads the declarators after a declaring word; answers whether one declared the name.
bool MatchDeclarators(LocalSearch& search, LineScanner& scanner, bool constant, bool needsType)
{
    // The first walk leaves a missing type missing, which is how FindLocalDeclaration sees that it
    // has to look further; the second fills in the default.
    Purpose purpose = search.firstWalk ? Purpose::kLookupUntyped : Purpose::kLookup;
    while (scanner.HasWord() && !scanner.AtComment()) {
        for (const wchar_t* modifier : {L"ParamArray", L"Optional", L"ByVal", L"ByRef"}) scanner.Accept(modifier);
        Declarator declarator = ReadDeclarator(scanner, constant);
        if (!declarator.name.empty() && SameName(declarator.name, search.name) &&
            !(needsType && declarator.type.empty())) {
            search.found = constant ? ConstantPrototype(*search.sheet, declarator, purpose)
                                    : VariablePrototype(*search.sheet, declarator, purpose);
            return true;
        }
        if (!scanner.Accept(L",")) break;
    }
    return false;
}

bool OnLocalLine(LineWalk& walk)
{
    LocalSearch& search = *static_cast<LocalSearch*>(walk.context);
    bool caretStatement = walk.caretLine >= walk.firstLine && walk.caretLine <= walk.lastLine;
    LineScanner scanner(walk.text, walk.length, ScanMode::kCutComments);

    if (!search.firstWalk && walk.firstLine == search.procedureLine) {
        // The procedure's parameters, from the '(' of its header on.
        while (scanner.HasWord() && !scanner.Word().Equals(L"(")) scanner.Advance();
        if (scanner.Accept(L"(") && MatchDeclarators(search, scanner, false, false)) search.done = true;
        return !search.done;
    }
    bool redim = scanner.Accept(L"ReDim");
    if (redim) scanner.Accept(L"Preserve");
    bool constant = !redim && scanner.Accept(L"Const");
    bool variable = !redim && !constant && (scanner.Accept(L"Dim") || scanner.Accept(L"Static"));
    bool needsType = false;
    if (!redim && !constant && !variable) {
        if (scanner.Accept(L"For"))
            scanner.Accept(L"Each");
        else if (!scanner.Accept(L"Using") && !scanner.Accept(L"Catch"))
            return true;
        // These statements declare a name only when it has an `As`: `For i = 1 To 9` merely uses
        // `i`, whereas `For Each c As Foo` declares `c`.
        needsType = true;
    }
    // The first walk looks at ReDim and at the caret's statement, the second at every declaring
    // statement except ReDim.
    bool looked = search.firstWalk ? (redim || caretStatement) : !redim;
    if (looked && MatchDeclarators(search, scanner, constant, needsType)) search.done = true;
    return !search.done;
}

} // namespace

WString Sheet::FindLocalDeclaration(const wchar_t* name, int procedureLine)
{
    if (!view_ || !name || !*name || procedureLine <= 0) return {};
    std::wstring wanted = name;
    // An element ("name*") is declared by the name's own declaration; the caller, which looks the type up, takes
    // the element's type from it.
    if (wanted.back() == L'*') wanted.pop_back();

    LocalSearch search{this, wanted};
    search.procedureLine = procedureLine;
    LineWalk walk;
    walk.Init(&search, OnLocalLine, line_kind::kDeclaring);
    view_->WalkLines(walk, procedureLine);
    std::wstring first = search.found;
    // A type found in the caret's statement or in a ReDim settles the matter without a second
    // walk.
    if (FindOutsideQuotes(first, L" As ") != std::wstring::npos) return WString(first.c_str());

    search.firstWalk = false;
    search.found.clear();
    // Left set, `done` would cut the second walk short.
    search.done = false;
    walk.Init(&search, OnLocalLine, line_kind::kDeclaring);
    view_->WalkLines(walk, procedureLine);
    std::wstring second = search.found;
    if (first.empty()) return WString(second.c_str());
    size_t as = FindOutsideQuotes(second, L" As ");
    // Joins the first text with the type from the other declaration: with `Dim a() As Long` and
    // `ReDim a(5)`, the first walk gives `a(5)` and the result is `a(5) As Long`.
    if (as != std::wstring::npos) first += second.substr(as);
    return WString(first.c_str());
}

WString Sheet::DescribeMe()
{
    // The scan comes first because it adds the module's record, from which the name below is
    // taken.
    ScanDeclarations();
    const BrowseType* type = OwnSourceType();
    if (!type) return {};
    const WString& own = type->name;
    return WString(L"Me As ").Concat(own.Equals(L" ") ? L"Object" : own.Text());
}

// ---- Types of the header, for completion ----

namespace {

struct HeaderTypes {
    const Sheet* sheet;
    int typedLine = 0;
    WStringBuilder privateList;
    WStringBuilder publicList;
};

bool OnHeaderTypeLine(LineWalk& walk)
{
    HeaderTypes& types = *static_cast<HeaderTypes*>(walk.context);
    constexpr LineKind kRecordOpener = line_kind::kOpensBlock | line_kind::kRecordBlock;
    if ((walk.kind & kRecordOpener) != kRecordOpener) return true;
    if (types.typedLine >= walk.firstLine && types.typedLine <= walk.lastLine) return true;
    LineScanner scanner(walk.text, walk.length, ScanMode::kCutComments);
    bool isPublic = !scanner.Accept(L"Private");
    if (isPublic) scanner.Accept(L"Public");
    // An entry is a name, a blank, one letter and CR LF; AddUnlisted depends on that blank and
    // single letter when it takes the name out.
    const wchar_t* letter = nullptr;
    if (scanner.Accept(L"Type"))
        letter = L" J\r\n";
    else if (scanner.Accept(L"Enum"))
        letter = L" F\r\n";
    else if (scanner.Accept(L"Delegate") && (scanner.Accept(L"Sub") || scanner.Accept(L"Function")))
        letter = L" H\r\n";
    const WString& name = scanner.Word();
    if (!letter || name.IsEmpty() || scanner.AtComment() || name.FirstChar() == L'[') return true;
    WStringBuilder& list = isPublic ? types.publicList : types.privateList;
    list.Add(name.Get());
    list.Add(letter);
    return true;
}

} // namespace

namespace {

/// Appends the lines of `lines` whose name is not listed in `listed` yet; a type the contexts list already is not
/// offered a second time under the letter of the header walk.
void AddUnlisted(WStringBuilder& out, const WStringBuilder& listed, const WStringBuilder& lines)
{
    // The leading CR LF lets the first entry match too, as needles begin with one. The blank kept
    // after the name stops `Foo` from matching `FooBar`, and upper case on both sides makes the
    // search ignore case.
    WString known(L"\r\n");
    known.Append(listed.Text());
    known.ToUpper();
    for (const wchar_t* line = lines.Text(); *line;) {
        const wchar_t* end = wcsstr(line, L"\r\n");
        const int length = end ? static_cast<int>(end - line) : TextLength(line);
        const int name = length >= 2 ? length - 2 : length; // without the blank and the letter
        WString needle(L"\r\n");
        needle.Append(WString(line, name + 1).Text());
        needle.ToUpper();
        if (known.Find(needle.Text()) < 0) {
            out.AddText(line, length);
            out.Add(L"\r\n");
        }
        if (!end) break;
        line = end + 2;
    }
}

} // namespace

void Sheet::AppendTypeList(WStringBuilder& out, int mode, bool nested)
{
    ScanDeclarations();
    WStringBuilder listed;
    engineContext_->AppendTypeList(listed, mode, true, nullptr);
    sourceContext_->AppendTypeList(listed, mode, true, nullptr);
    WStringBuilder own;
    if (moduleKind_ == ModuleKind::kObject || moduleKind_ == ModuleKind::kClass) {
        WString name = ModuleName();
        if (!name.IsEmpty()) {
            own.Add(name.Get());
            own.Add(L" H\r\n");
        }
    }
    if (mode == 0 && view_) {
        int headerEnd = view_->GetHeaderEndLine();
        Sheet* current = host_.CurrentSheet();
        HeaderTypes types{this, current && current->view_ ? current->view_->EditedLine() : 0};
        // A line number of another sheet means nothing here.
        if (current != this) types.typedLine = 0;
        LineWalk walk;
        walk.Init(&types, OnHeaderTypeLine, line_kind::kOpensBlock | line_kind::kRecordBlock);
        if (headerEnd > 0) view_->WalkLines(walk, -headerEnd);
        own.AddBuilder(types.publicList);
        // Private types are offered in their own sheet only, not when another sheet uses it.
        if (!nested) own.AddBuilder(types.privateList);
    }
    out.AddBuilder(listed);
    AddUnlisted(out, listed, own);
    // Used sheets add just their own types; going on to the sheets they use could run in a circle
    // when two sheets use each other.
    if (nested) return;
    ResolveUses();
    for (Sheet* used : usedSheets_) used->AppendTypeList(out, mode, true);
}

WString Sheet::FindEventText(const wchar_t* name)
{
    ScanDeclarations();
    const BrowseType* type = OwnSourceType();
    if (!type || !name) return {};
    const wchar_t* lines = type->declEventText.Text();
    int length = TextLength(name);
    for (const wchar_t* line = lines; *line;) {
        const wchar_t* end = wcsstr(line, L"\r\n");
        int size = end ? static_cast<int>(end - line) : TextLength(line);
        // The length test keeps `line[length]` inside the line, and the character there must end
        // the name, so `Click` does not match `ClickAll()`.
        if (size > length &&
            CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, line, length, name, length) == CSTR_EQUAL &&
            !IdentCharClass::IsIdentifierChar(line[length]))
            return line_text::MakeString(line, size);
        if (!end) break;
        line = end + 2;
    }
    return {};
}

} // namespace kvb::ide
