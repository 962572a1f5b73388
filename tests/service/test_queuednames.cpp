// The index of queued names: a name is found exactly as it was put in.

#include "service/queuednames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(QueuedNames, FindsEachNameByFolderAndRest)
{
    QueuedNames names;
    const std::vector<std::string> queued = {"/in/a.prn", "/out/a.prn", "a.prn", "/in/sub/a.prn",
                                             "/in/a-name-longer-than-fifteen-bytes.prn"};
    for (const std::string &name : queued)
        names.Insert(name);
    names.Insert("/in/a.prn");
    EXPECT_EQ(names.Size(), queued.size());

    struct Case {
        const char *name;
        bool found;
    };
    const Case cases[] = {
        {"/in/a.prn", true},  {"/out/a.prn", true},     {"a.prn", true}, {"/in/sub/a.prn", true},
        {"/in/A.prn", false}, {"/in/a.prn.txt", false}, {"/in/", false}, {"/ina.prn", false},
        {"in/a.prn", false},  {"/in/sub/", false},      {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names.Contains(c.name), c.found) << c.name;

    // Erasing one leaves its namesakes in other folders; a name not queued
    // changes nothing.
    names.Erase("/in/a.prn");
    names.Erase("/elsewhere/a.prn");
    names.Erase("/in/b.prn");
    EXPECT_FALSE(names.Contains("/in/a.prn"));
    EXPECT_TRUE(names.Contains("/out/a.prn"));
    EXPECT_TRUE(names.Contains("/in/sub/a.prn"));
    EXPECT_EQ(names.Size(), queued.size() - 1);

    names.Clear();
    EXPECT_EQ(names.Size(), 0u);
    for (const std::string &name : queued)
        EXPECT_FALSE(names.Contains(name)) << name;
}

} // namespace
