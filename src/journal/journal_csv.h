#pragma once
// The journal's events as CSV, by the rules of the readings export: ';' between fields and at the end
// of every line, numbers with the locale's decimal separator and no digit grouping, times local
// "dd.mm.yy HH:MM:SS", a UTF-8 byte order mark first. A field that holds ';', '"' or a line break
// (a unit's name may) is put between double quotes, its quotes doubled.
#include <cstdint>
#include <locale>
#include <string>
#include <vector>

#include "model/journal_event.h"

namespace kestal {

// The header: "Начало;Конец;Длительность;Блок;Место;Плата;Параметр;Событие;Худшее значение;
// Нижняя граница;Верхняя граница;Состояние;Квитировал;".
std::string FormatJournalCsv(const std::vector<JournalEvent>& events, const std::locale& locale, int64_t now);

}  // namespace kestal
