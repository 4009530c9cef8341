// grit's command-line words read by grit's own table of flags: each flag with its value.
#include "cli/grit/GritFlags.h"

#include <cstring>

namespace lumaqc::grit {
namespace {

// ReadFlags checks the text left after a flag's matched name against this. Nothing allows no text,
// Bang allows only "!", and Optional and Value may borrow the next word when nothing is attached.
// Only Value fails when it is still left without a value.
enum class Takes {
    Nothing,  ///< the name alone: "-gb"
    Bang,     ///< the name alone or with "!": "-m", "-m!"
    Optional, ///< a value when one is there: "-gT", "-gT 00FF00"
    Value,    ///< always a value: "-gB4", "-gB 4"
};

struct Key {
    const char* name;
    Takes takes;
};

// Every flag of grit 0.9 for GBA and NDS, also those lumaqc refuses, so that a refusal names the
// flag as grit knows it and a misspelt flag is told apart from one that is not supported.
constexpr Key Keys[] = {
    {"-g", Takes::Bang},      {"-gb", Takes::Nothing},  {"-gt", Takes::Nothing},
    {"-gB", Takes::Value},    {"-gu", Takes::Value},    {"-gz", Takes::Optional},
    {"-ga", Takes::Value},    {"-gA", Takes::Value},    {"-gS", Takes::Nothing},
    {"-gT", Takes::Optional}, {"-gx", Takes::Nothing},  {"-m", Takes::Bang},
    {"-mu", Takes::Value},    {"-mz", Takes::Optional}, {"-mR", Takes::Optional},
    {"-mL", Takes::Optional}, {"-ma", Takes::Value},    {"-mp", Takes::Value},
    {"-mB", Takes::Value},    {"-p", Takes::Bang},      {"-pu", Takes::Value},
    {"-pz", Takes::Optional}, {"-ps", Takes::Value},    {"-pe", Takes::Value},
    {"-pn", Takes::Value},    {"-pS", Takes::Nothing},  {"-pT", Takes::Value},
    {"-Mw", Takes::Value},    {"-Mh", Takes::Value},    {"-MRp", Takes::Nothing},
    {"-al", Takes::Value},    {"-ar", Takes::Value},    {"-aw", Takes::Value},
    {"-at", Takes::Value},    {"-ab", Takes::Value},    {"-ah", Takes::Value},
    {"-ft", Takes::Optional}, {"-fr", Takes::Nothing},  {"-fa", Takes::Nothing},
    {"-fh", Takes::Bang},     {"-ff", Takes::Value},    {"-fx", Takes::Value},
    {"-o", Takes::Value},     {"-s", Takes::Value},     {"-O", Takes::Value},
    {"-S", Takes::Value},     {"-q", Takes::Nothing},   {"-U", Takes::Value},
    {"-W", Takes::Value},     {"-Z", Takes::Optional},  {"-tc", Takes::Nothing},
    {"-tw", Takes::Value},    {"-th", Takes::Value},
};

// Picks the table entry with the longest name that starts `word`, since shorter names prefix
// longer ones. For example, "-mRtf" starts both "-m" and "-mR"; "-mR" wins and "tf" becomes its
// value. Answers nullptr when no name starts the word.
const Key* LongestKey(const std::string& word) {
    const Key* found = nullptr;
    for (const Key& key : Keys)
        if (word.starts_with(key.name) &&
            (found == nullptr || std::strlen(key.name) > std::strlen(found->name)))
            found = &key;
    return found;
}

} // namespace

std::vector<Flag> ReadFlags(const std::vector<std::string>& words,
                            std::vector<std::string>& ignored) {
    std::vector<Flag> flags;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A word without '-' is never looked up. Like a '-' word that matches no name, it goes to
        // `ignored` rather than being thrown, so each overload decides what an unknown word means.
        const Key* key = word.starts_with("-") ? LongestKey(word) : nullptr;
        if (key == nullptr) {
            ignored.push_back(word);
            continue;
        }
        // The value is whatever follows the matched name inside the same word, and `word` keeps
        // the text as written for messages.
        Flag flag{key->name, word.substr(std::strlen(key->name)), word};
        switch (key->takes) {
        case Takes::Nothing:
            // Attached text here means a flag grit does not have: "-gbx" matches "-gb", leaves "x"
            // over, and is refused.
            if (!flag.value.empty())
                throw FlagError{"'" + word + "' is not one of grit's flags"};
            break;
        case Takes::Bang:
            // "-m!" is accepted, but "-mx" matches only "-m" with "x" over and is refused.
            if (!flag.value.empty() && flag.value != "!")
                throw FlagError{"'" + word + "' is not one of grit's flags"};
            break;
        case Takes::Optional:
        case Takes::Value:
            // Only an empty attached value borrows the next word, and only a word that does not
            // start with '-'. So "-gT 00FF00" takes "00FF00" and skips past it. In "-gT -gB4",
            // "-gT" stays empty, which Optional accepts.
            if (flag.value.empty() && i + 1 < words.size() && !words[i + 1].starts_with("-")) {
                flag.value = words[++i];
                flag.word += " " + flag.value;
            }
            if (flag.value.empty() && key->takes == Takes::Value)
                throw FlagError{"'" + word + "' needs a value"};
            break;
        }
        flags.push_back(std::move(flag));
    }
    return flags;
}

// All unknown words are gathered first, and only the first of them is reported.
std::vector<Flag> ReadFlags(const std::vector<std::string>& words) {
    std::vector<std::string> ignored;
    std::vector<Flag> flags = ReadFlags(words, ignored);
    if (!ignored.empty())
        throw FlagError{"'" + ignored.front() + "' is not one of grit's flags"};
    return flags;
}

// A '#' turns `comment` on until the next CR or LF, and every character while it is on counts as a
// separator. So "-gB4#x" yields only "-gB4". A line end clears `comment` before the test, so it
// still closes the word before it.
std::vector<std::string> OptionFileWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool comment = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r')
            comment = false;
        const bool separator = comment || c == '#' || c == ' ' || c == '\t' || c == '\n' ||
                               c == '\r' || c == '\v' || c == '\f';
        if (c == '#')
            comment = true;
        if (!separator) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    // Keeps the last word when the text does not end in a separator.
    if (!word.empty())
        words.push_back(word);
    return words;
}

// Keys are compared whole, so asking for "-g" does not find a flag read as "-gB".
const Flag* FirstFlag(const std::vector<Flag>& flags, const std::string& key) {
    for (const Flag& flag : flags)
        if (flag.key == key)
            return &flag;
    return nullptr;
}

} // namespace lumaqc::grit
