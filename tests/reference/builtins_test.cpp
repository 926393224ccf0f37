// Every built-in that the engine knows in a dialect is named on a page of the reference, which the help file's index
// and the page's syntax are made from.
#include "engine/compiler/lexer/tokens.h"
#include "engine/compiler/registry.h"
#include "engine/core/dialect.h"
#include "tests/support/host.h"

#include <doctest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

/// The words that the pages name in their first lines, "<!-- index: Word Word -->".
std::set<std::string> NamedWords()
{
    std::set<std::string> named;
    for (const auto& entry : std::filesystem::directory_iterator(KVB_REFERENCE_DIR)) {
        if (entry.path().extension() != ".md") continue;
        std::ifstream page(entry.path());
        std::string line, word;
        std::getline(page, line);
        std::istringstream words(line);
        while (words >> word)
            if (word != "<!--" && word != "index:" && word != "-->") named.insert(Lower(word));
    }
    return named;
}

} // namespace

TEST_CASE("every built-in of every dialect is named on a page of the reference")
{
    using namespace kvb;
    test::Host host; // the registry lives while a code unit does
    const std::set<std::string> named = NamedWords();
    REQUIRE(named.count("mid"));
    for (const Dialect dialect : {Dialect::Legacy, Dialect::Com, Dialect::Net}) {
        for (size_t number = 0; number <= kTokenCount; ++number) {
            const auto token = static_cast<Token>(number);
            if (!GetKeywordRegistry().FindBuiltin(dialect, token)) continue;
            const std::wstring text = GetTokenText(token);
            const std::string name(text.begin(), text.end());
            const std::wstring dialectName = DialectName(dialect);
            CHECK_MESSAGE(named.count(Lower(name)),
                          name << " of " << std::string(dialectName.begin(), dialectName.end()) << " has no page");
        }
    }
}
