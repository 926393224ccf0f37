// What a sheet reads from the head of its module: the file header of class and object modules, the '#Reference
// block, the '#HelpFile, '#Language and '#Uses directives; and the header values it writes back (the module's name
// and its instancing).
#include "ide/editor/model/sheet.h"

#include "ide/editor/model/line_text.h"
#include "ide/editor/model/sheet_host.h"
#include "ide/editor/model/view_window.h"
#include "ide/editor/text/char_class.h"
#include "ide/editor/text/line_scanner.h"
#include "ide/frame/window/resource_ids.h"

#include <algorithm>
#include <string>

namespace kvb::ide {

namespace {

constexpr UINT kNoUsesMessage = IDE_STR_NO_USES;
constexpr UINT kCannotOpenModuleMessage = IDE_STR_CANT_OPEN_MODULE;
constexpr UINT kNoEventSourceMessage = IDE_STR_NO_EVENT_SOURCE;

/// The start of the line after the one at `p`.
const wchar_t* NextLine(const wchar_t* p, const wchar_t* end)
{
    const wchar_t* lineBreak = line_text::FindBreak(p, end);
    // A break counts as two units, CR LF: in "ab\r\ncd" the break is at offset 2 and the next line
    // starts at 4. Without a break the answer is `end`, which is what stops the loops that step
    // line by line.
    return lineBreak < end ? lineBreak + 2 : end;
}

/// The text at `p` starts with `word` in any case.
bool StartsNoCase(const wchar_t* p, const wchar_t* end, const wchar_t* word)
{
    int length = TextLength(word);
    // The room left is checked before the comparison, so a text shorter than the word is simply no
    // match and CompareStringW is never given units past `end`.
    return end - p >= length &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, p, length, word, length) == CSTR_EQUAL;
}

/// As StartsNoCase, and a blank, a tab, a line break or the end follows.
bool StartsWithWord(const wchar_t* p, const wchar_t* end, const wchar_t* word)
{
    if (!StartsNoCase(p, end, word)) return false;
    const wchar_t* after = p + TextLength(word);
    // The end is tested first because `after` may not be read there. The check keeps "BEGINNING"
    // from passing for "BEGIN".
    return after == end || *after == L' ' || *after == L'\t' || *after == L'\r';
}

bool SameNoCase(const wchar_t* text, const wchar_t* other)
{
    // Both texts are taken up to their NUL, and a null `text` compares as an empty one. The
    // invariant locale makes the answer independent of the user's regional settings.
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text ? text : L"", -1, other, -1) == CSTR_EQUAL;
}

const wchar_t* SkipLineBlanks(const wchar_t* p, const wchar_t* end)
{
    while (p < end && IsBlankChar(*p)) ++p;
    return p;
}

int CountLines(const wchar_t* text, int count) { return line_text::CountBreaks(text, count); }

/// The languages an Attribute Language line or a '#Language directive names.
int LanguageOfName(const wchar_t* name, bool netAllowed)
{
    // Takes the bare name without quotes. A name that is not listed, or a KVB-NET spelling when
    // `netAllowed` is false, gives kUnknown, which the caller treats as no choice made.
    if (SameNoCase(name, L"KVB-COM") || SameNoCase(name, L"KVB.COM")) return static_cast<int>(Dialect::kCom);
    if (netAllowed && (SameNoCase(name, L"KVB-NET") || SameNoCase(name, L"KVB.NET")))
        return static_cast<int>(Dialect::kNet);
    return static_cast<int>(Dialect::kUnknown);
}

/// The argument of a directive: blanks, a double quote, blanks, then the text up to the next double quote or line
/// end. Empty when there is none.
std::wstring QuotedArgument(const wchar_t* p, const wchar_t* end)
{
    p = SkipLineBlanks(p, end);
    if (p == end || *p != L'"') return {};
    p = SkipLineBlanks(p + 1, end);
    // Blanks after the opening quote are dropped but those before the closing one stay: `" a b "`
    // gives "a b " with its last blank. A missing closing quote is accepted, and the line end
    // closes the argument.
    const wchar_t* from = p;
    while (p < end && *p != L'"' && *p != L'\r' && *p != L'\n' && *p) ++p;
    return std::wstring(from, p);
}

} // namespace

// ---- The file header and the '#Reference block ----

void Sheet::ClearHeader()
{
    // Puts back what a module without any header has. `language_` and `headerLanguage_` are not
    // touched here: ReadFileHeader resets the second itself. A `multiUseLine_` of 1 stands for "no
    // such line", which is how FindMultiUse reads it.
    isFormFile_ = false;
    moduleKind_ = ModuleKind::kMacro;
    objectTypeName_.Free();
    nameCached_ = false;
    moduleName_.Free();
    headerText_.Free();
    headerLineCount_ = 0;
    versionLineOffset_ = 0;
    attributeLine_ = 0;
    multiUseLine_ = 1;
}

// The header has to be read first, because the block can only begin where the header ends. The
// answer points into `fileText`, so it lives no longer than the caller's buffer. A negative
// `count` means the text ends at its NUL.
const wchar_t* Sheet::ReadReferenceBlock(const wchar_t* fileText, int count)
{
    referenceText_.Free();
    referenceLineCount_ = 0;
    if (!fileText) {
        // A null text still goes through ReadFileHeader, so that the values of a module read
        // earlier are cleared.
        ReadFileHeader(nullptr, nullptr);
        return nullptr;
    }
    const wchar_t* end = fileText + (count < 0 ? TextLength(fileText) : count);
    const wchar_t* code = ReadFileHeader(fileText, end);
    const wchar_t* p = code;
    // Only an unbroken run of lines counts: the first line of another sort ends the block, and a
    // '#Reference line further down stays in the code.
    while (p < end && IsReferenceBlockLine(p, static_cast<int>(end - p))) {
        p = NextLine(p, end);
        ++referenceLineCount_;
    }
    // The lines are kept as they stand, breaks included.
    referenceText_ = line_text::MakeString(code, static_cast<int>(p - code));
    ReportChanged();
    return p;
}

bool Sheet::IsReferenceBlockLine(const wchar_t* text, int length)
{
    return text && StartsNoCase(text, text + length, L"'#Reference ");
}

// Tells three shapes apart. A VERSION line opens a class or form header that is walked line by
// line; a leading Attribute line makes a header of one line; with anything else there is no header
// and the code begins at `text`. '#Uses lines before the first two shapes belong to the header.
const wchar_t* Sheet::ReadFileHeader(const wchar_t* text, const wchar_t* end)
{
    ClearHeader();
    headerLanguage_ = static_cast<int>(Dialect::kUnknown);
    if (!text) return nullptr;

    const wchar_t* p = text;
    int usesLines = 0;
    // These lines are only skipped for now. If no VERSION or Attribute line follows, `text` is
    // returned rather than `p`, so they remain part of the code and nothing is counted.
    while (end - p >= 3 && p[0] == L'\'' && p[1] == L'#' && (p[2] == L'U' || p[2] == L'u')) {
        p = NextLine(p, end);
        ++usesLines;
    }
    if (!StartsNoCase(p, end, L"VERSION")) {
        if (!StartsNoCase(p, end, L"Attribute")) return text;
        // All the Attribute lines that follow each other are read for the language and the module
        // kind, yet only the first becomes header text; the code starts right after it.
        ReadAttributeLines(p, end);
        attributeLine_ = headerLineCount_ = usesLines + 1;
        const wchar_t* after = NextLine(p, end);
        headerText_ = line_text::MakeString(text, static_cast<int>(after - text));
        return after;
    }

    const wchar_t* versionEnd = line_text::FindBreak(p, end);
    const wchar_t* trimmed = versionEnd;
    while (trimmed > p && IsBlankChar(trimmed[-1])) --trimmed;
    if (versionEnd - p >= 5 && StartsNoCase(versionEnd - 5, end, L"CLASS")) {
        moduleKind_ = ModuleKind::kClass;
    } else {
        // Remembers where the VERSION line starts, so that PropertiesText and ReplaceFileHeader
        // can leave out the '#Uses lines before it.
        versionLineOffset_ = static_cast<int>(p - text);
        isFormFile_ = true;
        moduleKind_ = ModuleKind::kObject;
        // Walks back from the trimmed line end to find the last word. When it starts with a letter
        // it names the object type; when it is a number, the type is "Form".
        const wchar_t* word = trimmed;
        while (word > p && !IsBlankChar(word[-1])) --word;
        WString last = line_text::MakeString(word, static_cast<int>(trimmed - word));
        if (!last.IsEmpty() && IdentCharClass::IsLetter(last.FirstChar())) {
            last.Capitalize();
            objectTypeName_ = std::move(last);
        } else {
            objectTypeName_.Assign(L"Form");
        }
    }
    headerLineCount_ = usesLines + 1;

    int depth = 0;
    const wchar_t* firstAttribute = nullptr;
    // Each pass looks at one line after the VERSION line; `headerLineCount_` is raised at the
    // bottom, so `index + 1` is the line's own number. For VERSION, BEGIN, MultiUse, END,
    // Attribute this gives `multiUseLine_` 3, `attributeLine_` 5 and five header lines.
    for (const wchar_t* line = NextLine(p, end); line < end; line = NextLine(line, end)) {
        const wchar_t* q = SkipLineBlanks(line, end);
        int index = headerLineCount_;
        if (depth == 0) {
            // BEGIN and Object count as header only before the first Attribute line. After it they
            // fall through to the last branch, where the code begins.
            if (!attributeLine_ && StartsWithWord(q, end, L"BEGIN")) {
                depth = 1;
            } else if (!attributeLine_ && StartsNoCase(q, end, L"Object")) {
            } else if (StartsNoCase(q, end, L"Attribute")) {
                if (!attributeLine_) {
                    attributeLine_ = index + 1;
                    firstAttribute = line;
                }
            } else {
                // The first line that is none of these is the first line of code. The Attribute
                // lines are read only now, from the first one found, and the header text ends just
                // before `line`.
                if (firstAttribute) ReadAttributeLines(firstAttribute, end);
                headerText_ = line_text::MakeString(text, static_cast<int>(line - text));
                return line;
            }
        } else if (StartsWithWord(q, end, L"MULTIUSE")) {
            multiUseLine_ = index + 1;
        } else if (StartsWithWord(q, end, L"BEGIN")) {
            // Nested blocks are counted, so only the END that matches the outermost BEGIN brings
            // back the tests for Attribute lines and code.
            ++depth;
        } else if (StartsWithWord(q, end, L"END")) {
            --depth;
        }
        ++headerLineCount_;
    }
    // A header cut short (a BEGIN block that never ends, or no line after it) is header to the end: the module
    // keeps its kind, and the text is written back whole.
    if (firstAttribute) ReadAttributeLines(firstAttribute, end);
    headerText_ = line_text::MakeString(text, static_cast<int>(end - text));
    return end;
}

void Sheet::ReplaceFileHeader(const wchar_t* header)
{
    // The old header is copied out first, because ReadFileHeader clears `headerText_` before it
    // reads. The copy also serves to restore the old state when the new text is turned down.
    const std::wstring old(headerText_.Text(), static_cast<size_t>(headerText_.Length()));
    std::wstring whole = old.substr(0, static_cast<size_t>(versionLineOffset_));
    whole += header ? header : L"";
    if (!whole.empty() && whole.back() != L'\n') whole += L"\r\n"; // the code starts on a line of its own
    ReadFileHeader(whole.c_str(), whole.c_str() + whole.size());
    // Something that is no form file's header leaves the old one in place.
    if (!isFormFile_) ReadFileHeader(old.c_str(), old.c_str() + old.size());
}

bool Sheet::ReadAttributeLines(const wchar_t* text, const wchar_t* end)
{
    if (!text || !StartsNoCase(text, end, L"Attribute")) return false;
    // Stops at the first line that does not start with Attribute. The scanner starts on that word,
    // so one Advance brings it to the attribute's name.
    for (const wchar_t* line = text; line < end && StartsNoCase(line, end, L"Attribute"); line = NextLine(line, end)) {
        const wchar_t* lineEnd = line_text::FindBreak(line, end);
        LineScanner scanner(line, static_cast<int>(lineEnd - line), ScanMode::kBlanks);
        scanner.Advance();
        if (!SameNoCase(scanner.Word().Get(), L"Language")) {
            // An attribute other than Language shows that the file is a module. A file with
            // nothing but a Language line stays a macro, and a class or object kind already found
            // from the VERSION line is kept.
            if (moduleKind_ == ModuleKind::kMacro) moduleKind_ = ModuleKind::kModule;
            continue;
        }
        scanner.Advance();
        if (!scanner.Word().Equals(L"=")) continue;
        scanner.Advance();
        const WString& value = scanner.Word();
        if (value.FirstChar() != L'"') continue;
        // The scanned word begins with its opening quote, and `+ 1` steps over it.
        int language = LanguageOfName(value.Text() + 1, true);
        // `language_` takes effect at once, while `headerLanguage_` keeps the value for
        // ReadDirectives, which starts from it each time. An unknown name changes neither.
        if (language != static_cast<int>(Dialect::kUnknown)) language_ = headerLanguage_ = language;
    }
    return true;
}

// ---- Directives ----

namespace {

bool OnDirectiveLine(LineWalk& walk)
{
    // The walk calls a plain function, so the sheet travels in the context pointer. Lines whose
    // statement is not a header directive are passed over.
    if (line_kind::StatementOf(walk.kind) == line_kind::kHeaderDirective)
        static_cast<Sheet*>(walk.context)->ReadDirectiveLine(walk.text, walk.length, walk.firstLine);
    return true;
}

} // namespace

void Sheet::ReadDirectives()
{
    // Directives are read once and then kept until DropDirectives sets the count back to -1. The
    // flag stops a second read from starting while the walk or the host's callback is still
    // running.
    if (!view_ || usesCount_ != -1 || readingDirectives_) return;
    // Set before the host-name test, so a host module counts as read, with no '#Uses entries, and
    // is not looked at again.
    usesCount_ = 0;
    if (HasHostName()) return;
    readingDirectives_ = true;
    view_->GetHeaderEndLine();
    // Starting from the header's language means that a '#Language line since removed from the text
    // no longer has any effect.
    language_ = headerLanguage_;
    LineWalk walk;
    walk.Init(this, OnDirectiveLine, line_kind::kHeaderDirective);
    view_->WalkLines(walk, 0);
    host_.OnSheetLanguage(*this, language_);
    readingDirectives_ = false;
    // The list of used sheets was built from the former directives and must go. Within ResolveUses
    // this call does nothing, because DropUses leaves a list under construction alone.
    DropUses();
}

void Sheet::ReadDirectiveLine(const wchar_t* text, int length, int line)
{
    const wchar_t* end = text + length;
    // Blanks between '#' and the keyword are allowed here. A line without '#' is ignored.
    const wchar_t* p = std::find(text, end, L'#');
    if (p == end) return;
    p = SkipLineBlanks(p + 1, end);
    // Matches a whole word only, and moves `p` past it on success alone, so a failed test leaves
    // `p` in place for the next keyword. With "UsesAll" the test for USES fails on the 'A' after
    // it.
    auto keyword = [&](const wchar_t* word) {
        int size = TextLength(word);
        if (!StartsNoCase(p, end, word) || (p + size < end && IdentCharClass::IsIdentifierChar(p[size]))) return false;
        p += size;
        return true;
    };
    if (keyword(L"HELPFILE")) {
        helpFile_ = line_text::MakeString(QuotedArgument(p, end));
    } else if (keyword(L"LANGUAGE")) {
        std::wstring name = QuotedArgument(p, end);
        if (SameNoCase(name.c_str(), L"KVB-COM"))
            language_ = static_cast<int>(Dialect::kCom);
        else if (SameNoCase(name.c_str(), L"KVB.NET") && host_.OffersNetDialect())
            language_ = static_cast<int>(Dialect::kNet);
    } else if (keyword(L"USES")) {
        std::wstring name = QuotedArgument(p, end);
        // A '#Uses line without a quoted name makes no entry.
        if (!name.empty()) AddUses(line, name.c_str());
    }
}

void Sheet::DropDirectives()
{
    // While a read is running its results must not be cleared under it.
    if (readingDirectives_) return;
    helpFile_.Free();
    usesCount_ = -1;
    uses_.clear();
    DropUses();
}

void Sheet::AddUses(int line, const wchar_t* name)
{
    uses_.push_back({line, WString(name)});
    usesCount_ = static_cast<int>(uses_.size());
}

// ---- Uses ----

void Sheet::DropAllUsedSheetLists()
{
    // The sheet clears its own list separately, since a sheet made without list ends, as
    // UnopenedUsedSheet does, is not in the host's chain.
    for (Sheet* sheet = host_.FirstSheet(); sheet; sheet = sheet->next_) sheet->DropUses();
    DropUses();
}

void Sheet::ResolveUses()
{
    if (!view_ || usedSheetCount_ != -1) return;
    // Marks the list as being built. A nested call then returns at once, and DropUses keeps the
    // entries gathered so far; two modules that use each other therefore do not recurse here.
    usedSheetCount_ = -2;
    ReadDirectives();
    if (!HasHostName()) {
        for (const UsesEntry& use : uses_) {
            // The name is mapped with this module's own name as the base. A sheet that is already
            // open is preferred, and the module's text is read only when there is none.
            WString mapped = host_.MapMacroName(use.moduleName.Get(), macroName_.Get());
            Sheet* other = host_.FindSheet(mapped.Get());
            if (!other) other = UnopenedUsedSheet(mapped);
            if (other) AddUsedSheet(*other);
        }
    }
    // The relation also works backwards: a sheet that uses this one is added too. For modules
    // without a host name this holds only when the other sheet already has this one in its list,
    // because Uses does not resolve anything.
    for (Sheet* other = host_.FirstSheet(); other; other = other->next_)
        if (other != this && other->Uses(*this)) AddUsedSheet(*other);
    // Two slots are for the sheet's own tables and one for each used sheet, so three used sheets
    // need five.
    lookupTables_.assign(usedSheets_.size() + 2, nullptr);
    // The final count is set before the scan, so code that runs during the scan and asks again
    // finds the list complete.
    usedSheetCount_ = static_cast<int>(usedSheets_.size());
    ScanDeclarations();
}

Sheet* Sheet::UnopenedUsedSheet(const WString& name)
{
    // A module read before is used again, its name compared without regard to case.
    for (const std::unique_ptr<Sheet>& sheet : unopenedUses_)
        if (lstrcmpiW(sheet->MacroName().Text(), name.Text()) == 0) return sheet.get();
    const WString text = host_.ReadUsedModule(name.Get());
    if (text.IsEmpty()) return nullptr;
    // Made without list ends, so it does not join the host's chain of sheets. This sheet owns it
    // through `unopenedUses_`, while `usedSheets_` holds just a plain pointer to it.
    std::unique_ptr<Sheet> sheet(new (std::nothrow) Sheet(host_, SheetKind::kCode));
    if (!sheet || !sheet->View()) return nullptr;
    sheet->LoadFileText(name.Get(), text.Get(), text.Length());
    unopenedUses_.push_back(std::move(sheet));
    return unopenedUses_.back().get();
}

void Sheet::AddUsedSheet(Sheet& other)
{
    // The sheet itself and duplicates are turned away, so a module reached both by its '#Uses line
    // and by the backward search is listed once.
    if (&other == this || std::find(usedSheets_.begin(), usedSheets_.end(), &other) != usedSheets_.end()) return;
    usedSheets_.push_back(&other);
    if (IsCurrent() && window_) window_->InvalidateAll();
}

bool Sheet::Uses(const Sheet& other) const
{
    // Host modules belong together when their names agree up to and including '>'. For "Doc>One"
    // the prefix is 5 units, "Doc>" plus one less than that in the index: '>' is found at 3, so
    // `prefix` is 4 and "doc>Two" matches.
    if (HasHostName()) {
        int prefix = macroName_.FindChar(L'>') + 1;
        return other.macroName_.Length() >= prefix &&
               CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, macroName_.Text(), prefix, other.macroName_.Text(),
                              prefix) == CSTR_EQUAL;
    }
    return std::find(usedSheets_.begin(), usedSheets_.end(), &other) != usedSheets_.end();
}

void Sheet::DropUses()
{
    // A list being built is kept, or ResolveUses would lose the entries it has already added.
    if (usedSheetCount_ == -2) return;
    usedSheetCount_ = -1;
    // The plain pointers are cleared before the sheets they may point to are destroyed at the end
    // of this method.
    usedSheets_.clear();
    lookupTables_.clear();
    // Going, an unopened module drops every sheet's list of used sheets, this one's too: it must be empty by then.
    std::vector<std::unique_ptr<Sheet>> unopened = std::move(unopenedUses_);
    unopenedUses_.clear();
}

void Sheet::OpenUsedModules()
{
    ReadDirectives();
    if (uses_.empty()) {
        host_.ShowMessage(kNoUsesMessage);
    } else {
        for (const UsesEntry& use : uses_) {
            // A '#Uses name is relative to this module, as the engine reads it.
            const WString mapped =
                HasHostName() ? use.moduleName : host_.MapMacroName(use.moduleName.Get(), macroName_.Get());
            // Stops at the first module that cannot be opened, with the caret put on its '#Uses
            // line. Modules opened before it stay open.
            if (host_.OpenUsedModule(mapped.Get())) continue;
            host_.ShowMessage(kCannotOpenModuleMessage);
            if (view_) view_->SetCaret(use.line, -2, static_cast<int>(ScrollMode::kNearest));
            break;
        }
    }
    // Builds the list anew, so that sheets just opened take the place of the copies read only for
    // their declarations.
    DropUses();
    ResolveUses();
}

void Sheet::ShowContextHelp(int line)
{
    // Without a help file, or when the view finds no topic for the line, the caret goes to the
    // line instead.
    long topic = 0;
    if (!helpFile_.IsEmpty() && view_ && view_->FindHelpId(line, &topic))
        host_.ShowHelpTopic(helpFile_.Get(), topic);
    else
        GoToLine(line, 0, static_cast<int>(ScrollMode::kNearest));
}

// ---- Header values written back ----

namespace {

/// One line of a header text, as offsets.
struct HeaderSpan {
    int start = 0;
    int end = 0; // before its CR LF
};

// The offsets hold for the text as it is now: after an edit of the header they have to be taken
// again.
std::vector<HeaderSpan> HeaderLines(const WString& header)
{
    std::vector<HeaderSpan> lines;
    const wchar_t* text = header.Text();
    const wchar_t* end = text + header.Length();
    for (const wchar_t* p = text; p < end; p = NextLine(p, end))
        lines.push_back({static_cast<int>(p - text), static_cast<int>(line_text::FindBreak(p, end) - text)});
    return lines;
}

/// Reads a header line up to its value: the word after "MultiUse =" (two words before it) or after
/// "Attribute Name =" (three).
void ScanToValue(LineScanner& scanner, const WString& header, int start, int end, int wordsBefore)
{
    // The scanner starts on the line's first word, so in `MultiUse = 0` two steps pass "MultiUse"
    // and "=" and stop on "0". An Attribute line has one word more in front.
    scanner.Construct(header.Text() + start, end - start, ScanMode::kBlanks);
    for (int i = 0; i < wordsBefore; ++i) scanner.Advance();
}

constexpr int kWordsBeforeMultiUse = 2;
constexpr int kWordsBeforeAttribute = 3;

} // namespace

bool Sheet::FindAttribute(const wchar_t* name, int* start, int* end)
{
    std::vector<HeaderSpan> lines = HeaderLines(headerText_);
    // `attributeLine_` counts from 1 and is 0 when there is none. The maximum turns 0 into a
    // search from the first line, so lines that AppendHeaderLine added before a recount are found
    // too.
    for (size_t i = std::max(attributeLine_, 1) - 1; i < lines.size(); ++i) {
        const wchar_t* line = headerText_.Text() + lines[i].start;
        LineScanner scanner(line, lines[i].end - lines[i].start, ScanMode::kBlanks);
        if (!scanner.Accept(L"Attribute") || !scanner.Accept(name) || !scanner.Word().Equals(L"=")) continue;
        *start = lines[i].start;
        *end = lines[i].end;
        return true;
    }
    return false;
}

// Gives the word as it is written; a caller that wants a string's content has to remove the
// quotes.
WString Sheet::AttributeValue(int start, int end)
{
    LineScanner scanner;
    ScanToValue(scanner, headerText_, start, end, kWordsBeforeAttribute);
    return scanner.Word();
}

bool Sheet::FindMultiUse(int* start, int* end)
{
    std::vector<HeaderSpan> lines = HeaderLines(headerText_);
    if (multiUseLine_ <= 1 || multiUseLine_ > static_cast<int>(lines.size())) return false;
    *start = lines[multiUseLine_ - 1].start;
    *end = lines[multiUseLine_ - 1].end;
    return true;
}

void Sheet::ReplaceHeaderLine(int start, int end, const wchar_t* line)
{
    std::wstring header = headerText_.Text();
    std::wstring replacement = line;
    // A line that would stay the same is not written, so setting a value it already has does not
    // mark the sheet modified here.
    if (header.compare(start, end - start, replacement) == 0) return;
    header.replace(start, end - start, replacement);
    headerText_ = line_text::MakeString(header);
    SetModified(true);
}

void Sheet::AppendHeaderLine(const wchar_t* line)
{
    std::wstring header = headerText_.Text();
    // A header whose last line has no break gets one first; otherwise the new line would run on
    // from the old.
    if (!header.empty() && (header.size() < 2 || header.compare(header.size() - 2, 2, L"\r\n") != 0)) header += L"\r\n";
    header += line;
    header += L"\r\n";
    headerText_ = line_text::MakeString(header);
    SetModified(true);
}

void Sheet::RecountHeader()
{
    // A copy is needed because ReadFileHeader clears `headerText_`, and `text` points into this
    // copy while it reads.
    WString header = headerText_;
    bool nameCached = nameCached_;
    WString moduleName = moduleName_;
    // Reading the header again clears the cached name and may set the language from an Attribute
    // line, overriding a '#Language directive. These values are saved and put back so that a
    // recount changes only the line numbers and what the header says of the kind.
    int language = language_, headerLanguage = headerLanguage_;
    const wchar_t* text = header.Text();
    const wchar_t* end = text + header.Length();
    const wchar_t* p = text;
    while (end - p >= 3 && p[0] == L'\'' && p[1] == L'#' && (p[2] == L'U' || p[2] == L'u')) p = NextLine(p, end);
    if (StartsNoCase(p, end, L"VERSION")) {
        ReadFileHeader(text, end);
        // ReadFileHeader keeps only what it recognises as header; the full text is put back so
        // that no line is lost.
        headerText_ = header;
    } else {
        // Without a VERSION line there is no BEGIN block to find again, and counting the breaks is
        // enough.
        headerLineCount_ = CountLines(text, header.Length());
    }
    nameCached_ = nameCached;
    moduleName_ = moduleName;
    language_ = language;
    headerLanguage_ = headerLanguage;
}

WString Sheet::ModuleName(const wchar_t* newName)
{
    // A macro has no name in a header, so a new name is ignored as well.
    if (moduleKind_ == ModuleKind::kMacro) return {};
    int start = 0, end = 0;
    if (!newName) {
        if (nameCached_) return moduleName_;
        // Set before the search, so that a header without VB_Name is searched once and then
        // answers with an empty name.
        nameCached_ = true;
        moduleName_.Free();
        if (FindAttribute(L"VB_Name", &start, &end)) {
            WString value = AttributeValue(start, end);
            value.Unquote();
            moduleName_ = std::move(value);
        }
        return moduleName_;
    }
    // A quote or a line break would end the header's literal early and let the name write lines of its own.
    if (std::wstring_view(newName).find_first_of(L"\"\r\n") != std::wstring_view::npos) return moduleName_;
    moduleName_.Assign(newName);
    nameCached_ = true;
    if (FindAttribute(L"VB_Name", &start, &end)) {
        LineScanner scanner;
        ScanToValue(scanner, headerText_, start, end, kWordsBeforeAttribute);
        bool quoted = scanner.Word().FirstChar() == L'"';
        std::wstring value = L"\"";
        value += newName;
        // For a value already in quotes only the opening one is written, as the closing one still
        // stands in the line after the replaced word. A bare value gets both.
        if (!quoted) value += L"\"";
        scanner.ReplaceWord(value.c_str());
        ReplaceHeaderLine(start, end, scanner.Text().Text());
    } else {
        std::wstring line = L"Attribute VB_Name = \"";
        line += newName;
        line += L"\"";
        AppendHeaderLine(line.c_str());
        // Needed only here: replacing a value in place leaves the number of lines as it was.
        RecountHeader();
    }
    SetModified(true);
    DropDeclarations();
    return moduleName_;
}

namespace {

constexpr wchar_t kCreatable[] = L"VB_Creatable";
constexpr wchar_t kExposed[] = L"VB_Exposed";
constexpr wchar_t kGlobalNameSpace[] = L"VB_GlobalNameSpace";

} // namespace

int Sheet::GetInstancing()
{
    // Starts from what a header that lacks the lines means: MultiUse and creatable count as true,
    // exposed and global as false.
    if (moduleKind_ != ModuleKind::kObject && moduleKind_ != ModuleKind::kClass) return 0;
    bool multiUse = true;
    int start = 0, end = 0;
    if (FindMultiUse(&start, &end)) {
        LineScanner scanner;
        ScanToValue(scanner, headerText_, start, end, kWordsBeforeMultiUse);
        multiUse = scanner.Word().Equals(L"-1");
    }
    auto attribute = [this](const wchar_t* name, bool absent) {
        int start = 0, end = 0;
        if (!FindAttribute(name, &start, &end)) return absent;
        return SameNoCase(AttributeValue(start, end).Get(), L"True");
    };
    bool creatable = attribute(kCreatable, true);
    bool exposed = attribute(kExposed, false);
    bool global = attribute(kGlobalNameSpace, false);
    // The order decides: a module that is not exposed is private whatever else it says, and one
    // not creatable never reaches the sum. Exposed and creatable with MultiUse 0 and a global name
    // space gives 2 + 1 = 3, kGlobalSingleUse.
    if (!exposed) return static_cast<int>(Instancing::kPrivate);
    if (!creatable) return static_cast<int>(Instancing::kPublicNotCreatable);
    return (multiUse ? 4 : 2) + (global ? 1 : 0);
}

void Sheet::SetInstancing(int value)
{
    if (moduleKind_ != ModuleKind::kObject && moduleKind_ != ModuleKind::kClass) return;
    if (value < 0 || value > 5) return;
    // The reverse of GetInstancing. For 3 this gives MultiUse 0 and creatable, exposed and global
    // all true; for 1, creatable false and exposed true, with MultiUse -1.
    bool multiUse =
        value != static_cast<int>(Instancing::kSingleUse) && value != static_cast<int>(Instancing::kGlobalSingleUse);
    bool creatable = value != static_cast<int>(Instancing::kPublicNotCreatable);
    bool exposed = value != static_cast<int>(Instancing::kPrivate);
    bool global = value == static_cast<int>(Instancing::kGlobalSingleUse) ||
                  value == static_cast<int>(Instancing::kGlobalMultiUse);

    int start = 0, end = 0;
    if (FindMultiUse(&start, &end)) {
        LineScanner scanner;
        ScanToValue(scanner, headerText_, start, end, kWordsBeforeMultiUse);
        scanner.ReplaceWord(multiUse ? L"-1" : L"0");
        scanner.Advance();
        // The remark after the value is kept in step with it: `0   'False` becomes `-1   'True`. A
        // line without a remark does not get one.
        if (scanner.HasWord()) scanner.ReplaceWord(multiUse ? L"'True" : L"'False");
        ReplaceHeaderLine(start, end, scanner.Text().Text());
    } else if (!multiUse) {
        InsertMultiUseLine();
    }
    for (auto [name, on] : {std::pair{kCreatable, creatable}, {kExposed, exposed}, {kGlobalNameSpace, global}}) {
        if (FindAttribute(name, &start, &end)) {
            LineScanner scanner;
            ScanToValue(scanner, headerText_, start, end, kWordsBeforeAttribute);
            scanner.ReplaceWord(on ? L"True" : L"False");
            ReplaceHeaderLine(start, end, scanner.Text().Text());
        } else {
            std::wstring line = L"Attribute ";
            line += name;
            line += on ? L" = True" : L" = False";
            AppendHeaderLine(line.c_str());
        }
    }
    // Appended lines have changed the line count, and may include the first Attribute line; the
    // numbers are brought up to date once, after the last of them.
    RecountHeader();
}

void Sheet::InsertMultiUseLine()
{
    // Without the line, MultiUse reads as true; SingleUse needs it said.
    constexpr wchar_t kLine[] = L"  MultiUse = 0   'False\r\n";
    std::wstring header = headerText_.Text();
    std::vector<HeaderSpan> lines = HeaderLines(headerText_);
    // Passes over the '#Uses lines in front, so `version` is the index of the VERSION line.
    size_t version = 0;
    while (version < lines.size() && header.compare(lines[version].start, 2, L"'#") == 0) ++version;
    if (version >= lines.size()) return;
    size_t at = lines[version].end + 2;
    size_t next = version + 1;
    const wchar_t* text = headerText_.Text();
    const wchar_t* end = text + header.size();
    if (next < lines.size() && StartsWithWord(SkipLineBlanks(text + lines[next].start, end), end, L"BEGIN")) {
        // A BEGIN block is already there, so the line goes directly below its BEGIN; otherwise a
        // block of its own is put after the VERSION line. The bound covers a header that ends
        // without a break, where `+ 2` would point past its end.
        header.insert(std::min(lines[next].end + 2, static_cast<int>(header.size())), kLine);
    } else {
        std::wstring block = L"BEGIN\r\n";
        block += kLine;
        block += L"END\r\n";
        header.insert(std::min(at, header.size()), block);
    }
    headerText_ = line_text::MakeString(header);
    SetModified(true);
    RecountHeader();
}

// ---- WithEvents records ----

namespace {

// What the line callback needs beyond the line itself: the sheet to add to, and the first line
// with a variable that was refused, 0 for none.
struct WithEventsWalk {
    Sheet* sheet;
    int rejectedLine = 0;
};

/// A type name: a word and the parts that dots join to it.
WString ReadDottedName(LineScanner& scanner)
{
    WString name;
    // Leaves the scanner on the first word that is not part of the name. A dot with no word after
    // it is consumed but not added, so "Lib." gives "Lib".
    if (!scanner.IsIdentifierWord()) return name;
    name = scanner.TakeWord();
    while (scanner.Word().Equals(L".")) {
        scanner.Advance();
        if (!scanner.IsIdentifierWord()) break;
        name.Append(L".");
        name.Append(scanner.TakeWord());
    }
    return name;
}

bool OnWithEventsLine(LineWalk& walk)
{
    WithEventsWalk& state = *static_cast<WithEventsWalk*>(walk.context);
    LineScanner scanner(walk.text, walk.length, ScanMode::kCutComments);
    if (!scanner.Accept(L"Dim") && !scanner.Accept(L"Private") && !scanner.Accept(L"Public") &&
        !scanner.Accept(L"Global"))
        return true;
    if (!scanner.Accept(L"WithEvents")) return true;
    // One statement can declare several variables: `Private WithEvents a As Lib.Src, b As Src`
    // adds "a_" with "Lib.Src" and "b_" with "Src".
    for (;;) {
        WString name = scanner.IsIdentifierWord() ? scanner.TakeWord() : WString();
        WString type;
        if (scanner.Accept(L"As")) {
            scanner.Accept(L"New");
            type = ReadDottedName(scanner);
        }
        WString prefix = name.IsEmpty() ? WString() : name.Concat(L"_");
        // A variable without a name or a type is refused. Only the first such line is kept, so one
        // message appears however many there are.
        if (!state.sheet->AddWithEvents(prefix.Get(), type.Get()) && !state.rejectedLine)
            state.rejectedLine = walk.firstLine;
        scanner.SkipToWord(L",");
        if (!scanner.Accept(L",")) break;
    }
    return true;
}

} // namespace

const BrowseType* Sheet::SourceTypeNamed(const wchar_t* name) const
{
    // The sheet's own source is asked first. A type found there that does not come from source
    // does not end the search, and the used sheets are then scanned and asked in turn. The caller
    // does not own the result.
    BrowseItem item = sourceContext_->FindType(nullptr, name, false);
    // A class of a used module is declared in that module's source, which the engine has not read either.
    for (size_t i = 0; !(item.type && item.type->IsSourceType()) && i < usedSheets_.size(); ++i) {
        usedSheets_[i]->ScanDeclarations();
        item = usedSheets_[i]->sourceContext_->FindType(nullptr, name, true);
    }
    return item.type && item.type->IsSourceType() ? item.type : nullptr;
}

void Sheet::VerifyWithEvents()
{
    int headerEnd = headerEndLine_;
    if (!headerEnd || batchDepth_ || !view_) return;
    // Prepares a sweep. Records whose type is declared in source are marked to be replaced, since
    // that declaration may have changed; the others must be met again in the walk to survive.
    for (WithEventsRecord& record : withEvents_) {
        if (SourceTypeNamed(record.typeName.Text()))
            record.stale = true;
        else
            record.seen = false;
    }
    // AddWithEvents looks up declared types in the used sheets too, so their list has to be there
    // before the walk.
    ResolveUses();
    WithEventsWalk state{this};
    LineWalk walk;
    walk.Init(&state, OnWithEventsLine, line_kind::kTyped);
    view_->WalkLines(walk, -headerEnd);
    // Removes variables no longer declared and the records that have been replaced. Going from the
    // back keeps the remaining indexes valid while entries are erased.
    for (size_t i = withEvents_.size(); i-- > 0;)
        if (!withEvents_[i].seen || withEvents_[i].stale) RemoveWithEvents(static_cast<int>(i));
    if (state.rejectedLine) host_.ShowErrorAtLine(*this, kNoEventSourceMessage, FileLineOf(state.rejectedLine));
}

bool Sheet::AddWithEvents(const wchar_t* prefix, const wchar_t* typeName)
{
    if (!prefix || !*prefix || !typeName || !*typeName) return false;
    for (WithEventsRecord& record : withEvents_) {
        // A record is kept only when prefix and type both match, it has handlers and it is not
        // stale. One without handlers is therefore made again at each verification, which gives
        // the engine another chance to know the type.
        if (record.handlerPrefix.Equals(prefix) && record.typeName.Equals(typeName) && record.handlers &&
            !record.stale) {
            record.seen = true;
            return true;
        }
    }
    WithEventsRecord record;
    record.handlerPrefix.Assign(prefix);
    record.typeName.Assign(typeName);
    record.seen = true;
    if (_CodeUnit* unit = host_.CodeUnit()) {
        // For type "Src", module "M" and prefix "a_" the engine is given "{Src}M|a_", followed by
        // the event prototypes when the type is declared in source.
        std::wstring definition = L"{";
        definition += typeName;
        definition += L"}";
        definition += macroName_.Text();
        definition += L"|";
        definition += prefix;
        // The engine knows nothing of a type declared in the source: it gets the events from the declaration,
        // one prototype a line after the prefix's line.
        if (const BrowseType* declared = SourceTypeNamed(typeName)) {
            definition += L"\r\n";
            definition += declared->declEventText.Text();
        }
        constexpr long kSelectLanguage = 23;
        // The code unit's language is switched to this sheet's just for the call and put back
        // right after, so the choice does not carry over to other uses of the unit.
        long previous = CU_Special(unit, kSelectLanguage, GetLanguage());
        record.handlers = ComPtr<_Handlers>::Adopt(CU_CreateHandlersW(unit, definition.c_str(), nullptr));
        CU_Special(unit, kSelectLanguage, previous);
    }
    // The record is added even when the engine made no handlers or there is no code unit;
    // AddWithEventsNames lists such variables.
    withEvents_.push_back(std::move(record));
    return true;
}

void Sheet::RemoveWithEvents(int index)
{
    if (index >= 0 && index < static_cast<int>(withEvents_.size())) withEvents_.erase(withEvents_.begin() + index);
}

void Sheet::DropWithEvents() { withEvents_.clear(); }

void Sheet::AddWithEventsNames(ComboBoxRef objectList) const
{
    for (const WithEventsRecord& record : withEvents_) {
        if (record.handlers && !record.stale) continue;
        WString name = record.handlerPrefix;
        // The prefix ends in '_', so dropping one character gives back the variable's name: "a_"
        // becomes "a".
        name.DropLastChar();
        if (!name.IsEmpty() && objectList.FindStringExact(name.Get()) < 0) objectList.AddString(name.Get());
    }
}

} // namespace kvb::ide
