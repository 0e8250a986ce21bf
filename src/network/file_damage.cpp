#include "network/file_damage.h"

#include <cctype>

#include "platform/text_file.h"

namespace kestal {

namespace {

// True when the text starts, after blanks and a sign, with a digit: then it is a number too large
// for 32 bits rather than no number at all.
bool StartsWithDigits(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

}  // namespace

std::optional<int> ReadNumberLine(std::string_view text, int lineNo, std::optional<FileDamage>& damage) {
    std::optional<int> value = ParseLeadingInt(text);
    if (!value && !damage) {
        damage = FileDamage{lineNo, StartsWithDigits(text) ? "число вне допустимого диапазона"
                                                           : "ожидалось число"};
    }
    return value;
}

std::string DamagedFileMessage(const std::filesystem::path& file, const FileDamage& damage) {
    return "Файл " + file.string() + " повреждён: строка " + std::to_string(damage.line) + ", " +
           damage.what + ". Прочитано всё, что удалось прочитать; прежний файл будет сохранён рядом " +
           "с окончанием .damaged перед следующей записью.";
}

}  // namespace kestal
