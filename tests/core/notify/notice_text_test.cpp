/*
 * Checks how notices are worded for people, as subject and body, and for programs, as JSON. The
 * notices come from the Alarm and Silence helpers with fixed contents, so whole texts can be
 * compared and no server is needed. A single notice is told in full in the subject; a larger batch
 * is only counted there and listed line by line in the body.
 */
#include "notify/notice_text.h"

#include <boost/json.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/notify/test_notices.h"

namespace kestal {
namespace {

using testing::Alarm;
using testing::Silence;

using ::testing::HasSubstr;

// Alarm and silence each have their own words for beginning and end. An alarm that has ended still
// carries its value and limits.
TEST(NoticeText, OneNoticeSaysWhatHappenedInTheSubject) {
    EXPECT_EQ(FormatNotice({Alarm(1)}, "ST").subject,
              "Kestal ST: тревога — U-1, место 2 (Плата), Uвх = 48.00 (границы 0.00 … 10.00)");
    EXPECT_EQ(FormatNotice({Alarm(1, NoticeTransition::End)}, "ST").subject,
              "Kestal ST: тревога снята — U-1, место 2 (Плата), Uвх = 48.00 (границы 0.00 … 10.00)");
    EXPECT_EQ(FormatNotice({Silence(NoticeTransition::Begin)}, "ST").subject, "Kestal ST: нет ответа — U-2");
    EXPECT_EQ(FormatNotice({Silence(NoticeTransition::End)}, "ST").subject, "Kestal ST: отвечает снова — U-2");
}

TEST(NoticeText, ABatchIsCountedInTheSubjectAndListedInTheBody) {
    struct Case {
        std::vector<NoticeTransition> transitions;
        std::string subject;
    };
    using T = NoticeTransition;
    // The count picks the Russian word form. 21 takes the singular and 2 the form for few, but 12
    // takes the form for many although it ends in 2. Beginnings and ends in one batch are neither
    // new nor cleared alarms, so they are counted as events.
    const std::vector<Case> cases{
        {std::vector<T>(12, T::Begin), "Kestal ST: 12 новых тревог"},
        {std::vector<T>(2, T::Begin), "Kestal ST: 2 новые тревоги"},
        {std::vector<T>(21, T::Begin), "Kestal ST: 21 новая тревога"},
        {std::vector<T>(5, T::End), "Kestal ST: 5 тревог снято"},
        {std::vector<T>(3, T::End), "Kestal ST: 3 тревоги сняты"},
        {{T::Begin, T::End, T::Begin}, "Kestal ST: 3 события"},
    };
    for (const Case& c : cases) {
        std::vector<NoticeItem> batch;
        // The size is read before the notice is added, so the numbers run from 1.
        for (T transition : c.transitions) batch.push_back(Alarm(static_cast<int64_t>(batch.size()) + 1, transition));
        const NoticeText text = FormatNotice(batch, "ST");
        EXPECT_EQ(text.subject, c.subject);
        // Each notice takes one line; the empty line, the station and the notice numbers add
        // three. A batch of 12 has 15 line ends.
        EXPECT_EQ(std::count(text.body.begin(), text.body.end(), '\n'), static_cast<long>(batch.size()) + 3);
    }
    const NoticeText text = FormatNotice({Alarm(1), Silence(NoticeTransition::Begin)}, "ST");
    // Notices keep the order of the batch, and the last line names their numbers, 9 being that of
    // the silence. The unit it is reached through stands in brackets after the silent unit.
    EXPECT_EQ(text.body,
              "2024-05-01 12:00:05  тревога — U-1, место 2 (Плата), Uвх = 48.00 (границы 0.00 … 10.00)\n"
              "2024-05-01 12:00:05  нет ответа — U-2 [через Шлюз]\n"
              "\nСтанция: ST\nОповещения № 1, 9\n");
}

TEST(NoticeText, TheJsonCarriesTheDocumentedFields) {
    // The text is parsed and looked up by key, so the order of the fields does not matter. A key
    // that is missing makes at() throw and fails the test.
    const boost::json::object alarm = boost::json::parse(NoticeJson(Alarm(4, NoticeTransition::End), "ST")).as_object();
    EXPECT_EQ(alarm.at("notice_id").to_number<int64_t>(), 4);
    EXPECT_EQ(alarm.at("transition").as_string(), "end");
    // The event has a number of its own, apart from the notice's 4.
    EXPECT_EQ(alarm.at("event_id").to_number<int64_t>(), 74);
    EXPECT_EQ(alarm.at("kind").as_string(), "limits");
    EXPECT_EQ(alarm.at("unit_id").to_number<int64_t>(), 3);
    EXPECT_EQ(alarm.at("unit").as_string(), "U-1");
    EXPECT_EQ(alarm.at("slot").to_number<int64_t>(), 2);
    EXPECT_EQ(alarm.at("board").as_string(), "Плата");
    EXPECT_EQ(alarm.at("parameter").as_string(), "Uвх");
    // The value and limits are JSON numbers, not the two-decimal strings of the text.
    EXPECT_EQ(alarm.at("value").to_number<double>(), 48);
    EXPECT_EQ(alarm.at("lower").to_number<double>(), 0);
    EXPECT_EQ(alarm.at("upper").to_number<double>(), 10);
    EXPECT_EQ(alarm.at("begin").as_string(), "2024-05-01T12:00:05+03:00");
    EXPECT_EQ(alarm.at("end").as_string(), "2024-05-01T12:01:05+03:00");
    // For an ended alarm the time is still that of the beginning; the end, a minute later, stands
    // only in its own field.
    EXPECT_EQ(alarm.at("time").as_string(), "2024-05-01T12:00:05+03:00");
    EXPECT_FALSE(alarm.at("acknowledged").as_bool());
    // What does not apply is written as null or an empty list and never left out, so a reader
    // finds the same keys in each notice.
    EXPECT_TRUE(alarm.at("acked_by").is_null());
    EXPECT_TRUE(alarm.at("marks").as_array().empty());
    EXPECT_TRUE(alarm.at("suppressed_by").is_null());
    EXPECT_EQ(alarm.at("station").as_string(), "ST");
    EXPECT_THAT(std::string(alarm.at("text").as_string()), HasSubstr("тревога снята — U-1"));

    const boost::json::object silence = boost::json::parse(NoticeJson(Silence(NoticeTransition::Begin), "ST")).as_object();
    // A silent unit has no reading. Null keeps that apart from a real 0, such as the alarm's lower
    // limit above.
    EXPECT_TRUE(silence.at("value").is_null());
    EXPECT_TRUE(silence.at("lower").is_null());
    // An event still going on has no end yet.
    EXPECT_TRUE(silence.at("end").is_null());
    EXPECT_EQ(silence.at("marks").as_array(), boost::json::array{"upstream"});
    EXPECT_EQ(silence.at("suppressed_by").as_string(), "Шлюз");

    const boost::json::object batch = boost::json::parse(BatchJson({Alarm(1), Alarm(2)}, "ST")).as_object();
    EXPECT_EQ(batch.at("count").to_number<int64_t>(), 2);
    // The batch carries the same subject line that FormatNotice gives for two new alarms.
    EXPECT_EQ(batch.at("subject").as_string(), "Kestal ST: 2 новые тревоги");
    ASSERT_EQ(batch.at("notices").as_array().size(), 2u);
    EXPECT_EQ(batch.at("notices").as_array()[1].as_object().at("notice_id").to_number<int64_t>(), 2);
}

}  // namespace
}  // namespace kestal
