// The man page's option list against the option table that --help and the parser are made from:
// every option in both, with the same value words.
#include "cli/options/Options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using lumaqc::OptionName;

std::string ReadManPage() {
    std::ifstream file(LUMAQC_MAN_PAGE);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The lines of one section, from its .SH heading to the next.
std::vector<std::string> SectionLines(const std::string& page, const std::string& heading) {
    std::vector<std::string> lines;
    std::istringstream stream(page);
    bool inside = false;
    for (std::string line; std::getline(stream, line);) {
        if (line.starts_with(".SH "))
            inside = line == ".SH " + heading;
        else if (inside)
            lines.push_back(line);
    }
    return lines;
}

// A tag line as the reader sees it: "\-" a hyphen, font changes and the macro's quotes gone.
std::string Rendered(const std::string& line) {
    std::string text = line.substr(std::min(line.find(' '), line.size()));
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

// The option names in a rendered tag, and the words after the last of them (its value).
struct Tag {
    std::vector<std::string> names;
    std::string value;
};

Tag TagOf(const std::string& rendered) {
    Tag tag;
    static const std::regex name(R"((^|[\s,])(--?[A-Za-z][A-Za-z0-9-]*))");
    std::size_t valueStart = 0;
    for (auto match = std::sregex_iterator(rendered.begin(), rendered.end(), name);
         match != std::sregex_iterator(); ++match) {
        tag.names.push_back((*match)[2].str());
        valueStart = std::size_t(match->position(2) + match->length(2));
    }
    for (const char c : rendered.substr(valueStart))
        if (c != ' ')
            tag.value += c;
    return tag;
}

// A value as --help writes it ("<none|tiles|flips>") or the page does ("flips|tiles|none"):
// the choices in any order, or the one placeholder.
std::set<std::string> ValueWords(std::string value) {
    value.erase(std::remove_if(value.begin(), value.end(),
                               [](char c) { return c == '<' || c == '>' || c == ' '; }),
                value.end());
    std::set<std::string> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = value.find('|', start);
        words.insert(value.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    words.erase("");
    return words;
}

// How the page spells an option in its tags: "--mode", "-m", "-MF".
std::vector<std::string> Spellings(const OptionName& option) {
    if (option.kind == OptionName::Kind::DependencyFlag)
        return {"-" + option.longName};
    std::vector<std::string> spellings{"--" + option.longName};
    if (option.shortName != '\0')
        spellings.push_back(std::string("-") + option.shortName);
    return spellings;
}

TEST(ManPage, ListsEveryOptionOfTheTableWithItsValueWordsAndNoOther) {
    const std::string page = ReadManPage();
    ASSERT_FALSE(page.empty()) << "cannot read " << LUMAQC_MAN_PAGE;

    // Each spelling in an OPTIONS tag, with the value words of its tag.
    std::map<std::string, std::string> documented;
    const std::vector<std::string> lines = SectionLines(page, "OPTIONS");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == ".TP" || lines[i] == ".TQ") { // .TQ: another tag for the same text
            const Tag tag = TagOf(Rendered(lines[i + 1]));
            for (const std::string& name : tag.names)
                documented[name] = tag.value;
        }
    ASSERT_FALSE(documented.empty()) << "no tagged options in the page's OPTIONS section";

    std::set<std::string> inTable;
    for (const OptionName& option : lumaqc::OptionNames()) {
        for (const std::string& spelling : Spellings(option)) {
            inTable.insert(spelling);
            if (option.kind == OptionName::Kind::Unlisted) {
                // Not an option among the others: the page shows it in its synopsis.
                const std::vector<std::string> synopsis = SectionLines(page, "SYNOPSIS");
                EXPECT_TRUE(std::any_of(synopsis.begin(), synopsis.end(),
                                        [&](const std::string& line) {
                                            const Tag tag = TagOf(Rendered(line));
                                            return std::find(tag.names.begin(), tag.names.end(),
                                                             spelling) != tag.names.end();
                                        }))
                    << spelling << " is not in the man page's synopsis";
                continue;
            }
            const auto entry = documented.find(spelling);
            if (entry == documented.end()) {
                ADD_FAILURE() << spelling << " is in the option table but not in the man page";
                continue;
            }
            EXPECT_EQ(ValueWords(entry->second), ValueWords(option.placeholder))
                << spelling << ": the man page's value '" << entry->second << "', --help's '"
                << option.placeholder << "'";
        }
    }
    for (const auto& [spelling, value] : documented)
        EXPECT_TRUE(inTable.contains(spelling))
            << spelling << " is in the man page's options but not in the option table";
}

} // namespace
