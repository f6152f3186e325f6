// Tests for the test driver: its output, selectors, property reads and
// writes, calls, expectations, time, scenes, preferences, journals and input,
// run against a small yard scene through a host that steps the real world.
#include "platform/automation/driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/driver_support.h"

namespace drivertest {
namespace {

// The quotes belong to the selector itself. The path holds a space, so without them `get` and
// `set` would take `/Yard/Big` as the selector and `Truck"` or the like as the next word.
const std::string kBig = "\"/Yard/Big Truck\"";  // the selector of the big truck

// The error line a failing command prints starts like this.
const std::string kErrorStart = "{\"ok\":false,\"error\":\"line ";
// Its length is also used as an offset: StepFramesAndWaitAdvanceByWholeFrames starts reading the
// printed number right after this prefix.
const std::string kOkStart = "{\"ok\":true,\"value\":";

// A string shorter than the prefix gives false rather than an exception, because compare clamps
// the count to what is there and position 0 is valid even in an empty string.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A printed line is an error whose message holds `message`.
::testing::AssertionResult isError(const std::string& line, const std::string& message) {
    // Only the start of the error line is fixed here, not the line number after it. Tables of
    // failing commands can therefore gain, lose or reorder rows without changing the messages they
    // expect.
    if (!startsWith(line, kErrorStart)) return ::testing::AssertionFailure() << "not an error line: " << line;
    // The message is looked for as a substring, so a row may name just the part that matters, such
    // as "usage: get". A longer usage that begins the same way also satisfies it.
    if (line.find(message) == std::string::npos)
        return ::testing::AssertionFailure() << "the error does not say \"" << message << "\": " << line;
    return ::testing::AssertionSuccess();
}
::testing::AssertionResult isOk(const std::string& line) {
    // The prefix test has to come first: it is false for an empty line, and the short circuit then
    // keeps back() from being called on an empty string.
    if (!startsWith(line, kOkStart) || line.back() != '}') return ::testing::AssertionFailure() << "not an ok line: " << line;
    return ::testing::AssertionSuccess();
}

// ---- output, comments, the closing line and the exit status -----------------------

TEST_F(DriverTest, PrintsOneJsonLinePerCommandThenTheClosingLine) {
    ScriptRun r = script(
        "# a comment line\n"
        "count tag:Vehicle\n"
        "\n"
        "   # an indented comment\n"
        "get /Yard name   # a comment after a command\n"
        "\t  \n"
        "get /Yard/Small DrvTruck.label\r\n"
        "fly away\n");
    // The closing line counts expectations only. The unknown command leaves it at "0 passed, 0
    // failed" and shows up in the exit status instead.
    const std::vector<std::string> want = {okLine("3"), okLine("\"Yard\""), okLine("\"small\""),
                                           "{\"ok\":false,\"error\":\"line 8: unknown command 'fly'\"}",
                                           "0 passed, 0 failed"};
    EXPECT_EQ(r.lines, want);
    EXPECT_EQ(r.status, 1);
}

TEST_F(DriverTest, FlushesEveryLineAsSoonAsItIsPrinted) {
    // takeOutput reads the file descriptor, past the FILE buffer: a line
    // shows up only once the driver flushed it.
    driver().runLine("count /Yard");
    // The newline is spelled out because takeOutput returns the raw bytes, while `run` and the
    // lines of a ScriptRun are compared without it.
    EXPECT_EQ(takeOutput(), okLine("1") + "\n");
    driver().runLine("nonsense");
    EXPECT_TRUE(isError(takeOutput(), "unknown command 'nonsense'"));
    // The empty result also shows that takeOutput hands over only what was printed since the last
    // call: the error line read just before does not come back.
    driver().runLine("# nothing to print");
    EXPECT_EQ(takeOutput(), "");
    driver().finish();
    // The unknown command above was an error but not an expectation, so neither count moved.
    EXPECT_EQ(takeOutput(), "0 passed, 0 failed\n");
}

TEST_F(DriverTest, ClosingLineAndExitStatus) {
    struct Case {
        const char* what;
        const char* script;
        const char* closing;
        int status;
    };
    // Two things feed the exit status: failed expectations and commands that could not run. The
    // rows with "0 failed" and status 1 pin the second one down. An expectation whose own query
    // fails counts in both ways, so `expect get name:Ghost ...` gives "0 passed, 1 failed" and not
    // an uncounted error.
    const Case cases[] = {
        {"every expectation passes", "expect count /Yard == 1\nexpect get /Yard tag == Depot\nstep\n", "2 passed, 0 failed", 0},
        {"an empty script", "# only a comment\n\n", "0 passed, 0 failed", 0},
        {"a failed expectation", "expect count /Yard == 1\nexpect count /Yard == 2\n", "1 passed, 1 failed", 1},
        {"an unknown selector, no expectations", "get nowhere name\n", "0 passed, 0 failed", 1},
        {"an unknown command", "fly\nexpect count /Yard == 1\n", "1 passed, 0 failed", 1},
        {"a command used wrongly", "frames many\n", "0 passed, 0 failed", 1},
        {"an expectation whose query cannot run", "expect get name:Ghost name == x\n", "0 passed, 1 failed", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts have to start again at zero for each row: the second row expects "0 passed"
        // although the first has just passed two.
        resetYard();
        ScriptRun r = script(c.script);
        // back() on an empty vector is undefined, so a run that printed nothing must end the test
        // here.
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.back(), c.closing);
        EXPECT_EQ(r.status, c.status);
    }
}

// Cutting the comment off needs to follow the quotes and the escapes inside them, since a plain
// search for `#` would cut the label to an unclosed `"bay `.
TEST_F(DriverTest, HashInsideQuotesIsText) {
    // Expected output is the value read back after the write, so the label must hold the whole
    // text with its `#`, and nothing of the comment behind it.
    EXPECT_EQ(run("set /Yard/Small DrvTruck.label \"bay #2\"  # the second bay"), okLine("\"bay #2\""));
    // A text ending in an escaped backslash still closes before the comment.
    EXPECT_EQ(run(R"(set /Yard/Small name "C:\\" # a drive)"), okLine(R"("C:\\")"));
    // This depends on the rename just above, which left the small truck named with a single
    // trailing backslash. The selector goes through the same quote and escape rules: the two
    // backslashes are one escaped backslash, so the quote after them closes the text. Code that
    // only looked at the character before the quote would take it as escaped and run on into the
    // comment.
    EXPECT_EQ(run(R"(count name:"C:\\" # a drive)"), okLine("1"));
}

TEST_F(DriverTest, TextValuesAreEscapedInJson) {
    // The escapes work in both directions. The script's `\"` and `\t` become a quote and a tab in
    // the field, and the JSON writer turns them back into the same two-character escapes, so the
    // printed value looks just like the input.
    EXPECT_EQ(run(R"(set /Yard/Small DrvTruck.label "say \"hi\"\tnow")"), okLine(R"("say \"hi\"\tnow")"));
}

// ---- selectors -------------------------------------------------------------------------

TEST_F(DriverTest, SelectorsFindEntitiesInSceneOrderIncludingInactiveOnes) {
    struct Case {
        const char* selector;
        int count;
        const char* first;  // name of the first match
    };
    // Scene order puts Big Truck first, then Small, then Parked, with speeds 0.1, 0.5 and 0.5. An
    // index is applied after the filters: `{DrvTruck.speed=0.5}` leaves Small and Parked, so `[1]`
    // is Parked, although it is `[2]` among all the vehicles. An index past the end counts 0 here
    // instead of being an error. An action selector gives one button at most: Play1 and Play2 both
    // call Load, and the count is still 1.
    const Case cases[] = {
        {"/Yard", 1, "Yard"},
        {"/Yard/Small", 1, "Small"},
        {"/Yard/Parked", 1, "Parked"},                 // inactive
        {"/Yard/Parked/Trailer", 1, "Trailer"},        // inside an inactive parent
        {"/Small", 0, nullptr},                        // paths start at a root
        {"/Yard/Nothing", 0, nullptr},
        {"\"/Yard/Big Truck\"", 1, "Big Truck"},
        {"/Yard/\"Big Truck\"", 1, "Big Truck"},
        {"name:Small", 1, "Small"},
        {"name:Trailer", 1, "Trailer"},
        {"name:\"Big Truck\"", 1, "Big Truck"},
        {"name:Ghost", 0, nullptr},
        {"tag:Vehicle", 3, "Big Truck"},
        {"tag:Vehicle[0]", 1, "Big Truck"},
        {"tag:Vehicle[1]", 1, "Small"},
        {"tag:Vehicle[2]", 1, "Parked"},
        {"tag:Vehicle[3]", 0, nullptr},
        {"tag:Depot", 1, "Yard"},
        {"type:DrvTruck", 3, "Big Truck"},
        {"type:DrvMenu", 1, "Menu"},
        {"type:DrvButton", 5, "Hidden"},
        {"type:DrvButton[1]", 1, "Deep"},
        // Filters on fields and entity properties, then [k] among what is left.
        {"type:DrvTruck{DrvTruck.label=\"small\"}", 1, "Small"},
        {"type:DrvTruck{DrvTruck.label=parked}", 1, "Parked"},
        {"type:DrvTruck{DrvTruck.label=\"big truck\"}", 0, nullptr},
        {"type:DrvTruck{DrvTruck.speed=0.5}", 2, "Small"},
        {"type:DrvTruck{DrvTruck.speed=0.5}[1]", 1, "Parked"},
        {"type:DrvTruck{DrvTruck.speed=0.1}", 1, "Big Truck"},
        {"type:DrvTruck{DrvTruck.speed=0.5}{activeSelf=true}", 1, "Small"},
        {"type:DrvTruck{ DrvTruck.speed = 0.5 }", 2, "Small"},
        {"tag:Vehicle{activeSelf=false}", 1, "Parked"},
        {"tag:Vehicle{DrvTruck.stops.size=3}", 1, "Big Truck"},
        {"tag:Vehicle{DrvTruck.garage=/Yard/Garage}", 1, "Big Truck"},
        {"type:DrvTruck{DrvTruck.cargo.kind=\"bricks\"}", 1, "Big Truck"},
        {"name:Trailer{activeInHierarchy=false}", 1, "Trailer"},
        {"type:DrvButton{DrvButton.enabled=false}", 1, "Off"},
        {"/Yard{tag=Depot}", 1, "Yard"},
        {"/Yard{tag=Vehicle}", 0, nullptr},
        {"name:\"Big Truck\"{DrvTruck.label=\"big\"}", 1, "Big Truck"},
        // Filter values with braces and brackets of their own.
        {"type:DrvTruck{DrvTruck.cargo={crates: 2, kind: \"bricks\"}}", 1, "Big Truck"},
        {"type:DrvTruck{DrvTruck.stops=[3, 5, 8]}[0]", 1, "Big Truck"},
        {"type:DrvTruck{DrvTruck.label=\"}\"}", 0, nullptr},
        // Buttons: the first active, enabled one whose callbacks call the method.
        {"action:DrvMenu.Load", 1, "Play1"},
        {"action:DrvMenu.Load(1)", 1, "Play1"},
        {"action:DrvMenu.Load(2)", 1, "Play2"},
        {"action:DrvMenu.Open", 1, "Play2"},
        {"action:DrvMenu.Load(4)", 0, nullptr},  // its button is in a hidden panel
        {"action:DrvMenu.Load(9)", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(run(std::string("count ") + c.selector), okLine(std::to_string(c.count)));
        // Rows without a match have no name to compare. `get` on them would be an error line,
        // which BadSelectorsAreReportedByName covers.
        if (c.first) {
            EXPECT_EQ(run(std::string("get ") + c.selector + " name"), okLine("\"" + std::string(c.first) + "\""));
        }
    }
}

// The steps build on each other without a reset. Every button that becomes usable stands earlier
// in the scene than the previous answer, so the reply to Load(1) moves from Play1 to Off and then
// to Hidden. A selector that remembered its first result would fail here.
TEST_F(DriverTest, ActionSelectorsFollowButtonsBeingShownAndSwitchedOn) {
    EXPECT_EQ(run("count action:DrvMenu.Load(4)"), okLine("0"));
    // The button Deep itself is not touched. Switching its panel on is enough, because an action
    // selector looks at whether the button is active through all its parents, not just at its own
    // flag.
    run("set /Canvas/Panel activeSelf true");
    EXPECT_EQ(run("get action:DrvMenu.Load(4) name"), okLine("\"Deep\""));

    run("set /Canvas/Off DrvButton.enabled true");
    EXPECT_EQ(run("get action:DrvMenu.Load(1) name"), okLine("\"Off\""));
    run("set /Canvas/Hidden activeSelf true");
    EXPECT_EQ(run("get action:DrvMenu.Load(1) name"), okLine("\"Hidden\""));
    // Play2 is the one usable button that calls Open, so switching it off must leave no match and
    // not fall back to a disabled button.
    run("set /Canvas/Play2 DrvButton.enabled false");
    EXPECT_EQ(run("count action:DrvMenu.Open"), okLine("0"));
}

TEST_F(DriverTest, BadSelectorsAreReportedByName) {
    struct Case {
        const char* command;
        const char* message;
    };
    // No match and a bad selector are different things. `count` answers 0 for a well-formed
    // selector that finds nothing, whereas `get` and `call` need an entity and report it. A
    // misspelt class, method, field or property is an error even for `count`, so that a typing
    // mistake cannot pass as "there are none". An argument is only compared, which is why
    // `Load(9)` above counts 0 while `Fly` is refused here.
    const Case cases[] = {
        {"count Yard", "unknown selector 'Yard'"},
        {"get Yard name", "unknown selector 'Yard'"},
        {"set nowhere name x", "unknown selector 'nowhere'"},
        {"count type:Bulldozer", "unknown class 'Bulldozer'"},
        {"get name:Ghost name", "nothing matches 'name:Ghost'"},
        {"call name:Ghost DrvTruck.Honk", "nothing matches 'name:Ghost'"},
        {"get tag:Vehicle[3] name", "index [3] but only 3 match"},
        {"count tag:Vehicle[-1]", "bad index [-1] in 'tag:Vehicle[-1]'"},
        {"count action:DrvMenu", "an action reads action:Class.method"},
        {"count action:DrvMenu.Load(1", "an action reads action:Class.method(ARG)"},
        {"count action:Bulldozer.Push", "unknown class 'Bulldozer'"},
        {"count action:DrvMenu.Fly", "DrvMenu has no method 'Fly'"},
        {"count tag:Vehicle{speed}", "a filter reads {Property=value}"},
        {"count type:DrvTruck{DrvTruck.sped=1}", "DrvTruck has no field 'sped'"},
        {"count tag:Vehicle{Bulldozer.speed=1}", "unknown property or component 'Bulldozer'"},
        {"count tag:Vehicle{wheels=4}", "unknown property or component 'wheels'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(isError(run(c.command), c.message));
    }
    // The flag stays set after a failing command, and it is what lets a run without expectations
    // end with status 1.
    EXPECT_TRUE(driver().hadError());
}

// ---- entity properties -------------------------------------------------------------

TEST_F(DriverTest, ReadsEntityProperties) {
    struct Case {
        std::string selector;
        const char* property;
        const char* json;
    };
    // Yard stands at x = 10 with no rotation, so the big truck's local [1,2,3] reads as [11,2,3]
    // in the world. The Trailer is on by itself but sits in the switched-off Parked, hence
    // activeSelf true and activeInHierarchy false. Yard's childCount of 4 is Big Truck, Small,
    // Parked and Garage: inactive children count, the Trailer one level further down does not. A
    // root's parent is null, not an error.
    const Case cases[] = {
        {"/Yard", "name", "\"Yard\""},
        {"/Yard", "tag", "\"Depot\""},
        {"/Yard/Garage", "tag", "\"Untagged\""},
        {"/Canvas", "layer", "5"},
        {"/Yard", "layer", "0"},
        {"/Yard/Parked", "activeSelf", "false"},
        {"/Yard/Parked/Trailer", "activeSelf", "true"},
        {"/Yard/Parked/Trailer", "activeInHierarchy", "false"},
        {"/Yard/Small", "activeInHierarchy", "true"},
        {kBig, "position", "[11,2,3]"},
        {kBig, "localPosition", "[1,2,3]"},
        {kBig, "position.x", "11"},
        {kBig, "localScale", "[1,1,1]"},
        {"/Yard", "eulerAngles", "[0,0,0]"},
        {"/Yard", "childCount", "4"},
        {"/Yard/Garage", "childCount", "0"},
        {"/Yard/Small", "parent", "\"/Yard\""},
        {"/Yard/Small", "parent.name", "\"Yard\""},
        {"/Yard/Parked/Trailer", "parent.parent", "\"/Yard\""},
        {"/Yard", "parent", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector + " " + c.property);
        EXPECT_EQ(run("get " + c.selector + " " + c.property), okLine(c.json));
    }
}

// A write, what it prints (the value read back), and a command that shows
// the write took hold, with what that prints.
struct WriteCase {
    std::string command;
    const char* printed;  // null: not checked
    // Runs right after the write in the same scene, so it has to address the entity as the write
    // left it: after a rename or a new parent the old path no longer matches.
    std::string check;
    const char* checked;
};

// This is a plain function and not a member of the fixture, so it reaches the fixture's `run` and
// `resetYard` through the two callables the tests pass in.
void checkWrites(const std::vector<WriteCase>& cases, const std::function<std::string(const std::string&)>& run,
                 const std::function<void()>& reset) {
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.command);
        // The reset comes before the write and not after the check, so a row also starts from a
        // known scene when an earlier test step or a failed row left changes behind.
        reset();
        std::string line = run(c.command);
        if (c.printed) {
            EXPECT_EQ(line, okLine(c.printed));
        } else {
            // An unchecked value still needs an ok line, so a write that was refused cannot slip
            // through with only the second command to catch it.
            EXPECT_TRUE(isOk(line));
        }
        // The check is a separate command on purpose: the write's own line could echo the input,
        // whereas this reads the scene again, often by another path or another property.
        EXPECT_EQ(run(c.check), okLine(c.checked)) << c.check;
    }
}

TEST_F(DriverTest, WritesEntityProperties) {
    // Rows that convert between spaces use Yard at x = 10. World position [1,2,3] gives the local
    // x 1 - 10 = -9, and local [1,2,3] gives the world x 11. Writing `position.y` changes that one
    // number and keeps the rest, so [10,0,0] becomes [10,7,0]. A value without quotes runs to the
    // end of the line, which is why `Tow Truck` arrives whole. Layers can be given by name or
    // number, and read back as numbers.
    const std::vector<WriteCase> cases = {
        {"set /Yard/Small name \"Tow Truck\"", "\"Tow Truck\"", "count name:\"Tow Truck\"", "1"},
        {"set /Yard/Small name Tow Truck", "\"Tow Truck\"", "count \"/Yard/Tow Truck\"", "1"},
        {"set /Yard/Small tag Parked", "\"Parked\"", "count tag:Parked", "1"},
        {"set /Yard/Small layer UI", "5", "get /Yard/Small layer", "5"},
        {"set /Yard/Small layer 3", "3", "get /Yard/Small layer", "3"},
        {"set /Yard activeSelf false", "false", "get /Yard/Small activeInHierarchy", "false"},
        {"set /Yard/Parked activeSelf true", "true", "get /Yard/Parked/Trailer activeInHierarchy", "true"},
        {"set /Yard/Small position [1, 2, 3]", "[1,2,3]", "get /Yard/Small localPosition", "[-9,2,3]"},
        {"set /Yard/Small localPosition [1, 2, 3]", "[1,2,3]", "get /Yard/Small position", "[11,2,3]"},
        {"set /Yard/Small position.y 7", "7", "get /Yard/Small position", "[10,7,0]"},
        {"set /Yard/Small localScale [2, 2, 2]", "[2,2,2]", "get /Yard/Small localScale", "[2,2,2]"},
        {"set /Yard/Small eulerAngles [0, 90, 0]", nullptr, "expect get /Yard/Small eulerAngles ~= [0, 90, 0]", "[0,90,0]"},
        // A new parent keeps the world position.
        {"set /Yard/Small parent /Canvas", "\"/Canvas\"", "get /Canvas/Small position", "[10,0,0]"},
        {"set /Yard/Small parent none", "null", "get /Small position", "[10,0,0]"},
        // Through the parent to its own properties.
        {"set /Yard/Small parent.name Depot", "\"Depot\"", "count /Depot/Small", "1"},
    };
    // Both lambdas capture the fixture and are called only during this call, so the captured
    // pointer stays valid.
    checkWrites(cases, [this](const std::string& l) { return run(l); }, [this] { resetYard(); });
}

TEST_F(DriverTest, BadEntityPropertyWritesAndReadsAreReported) {
    struct Case {
        const char* command;
        const char* message;
    };
    // Three kinds of refusal are kept apart: properties that are computed and so read-only, values
    // of the wrong shape or type, and steps through an empty handle. Yard is a root, so `parent`
    // is none, and `parent.name` can be neither read nor written.
    const Case cases[] = {
        {"set /Yard childCount 2", "'childCount' cannot be set"},
        {"set /Yard activeInHierarchy false", "'activeInHierarchy' cannot be set"},
        {"set /Yard position 5", "expected 3 numbers"},
        {"set /Yard activeSelf yes", "expected true or false"},
        {"set /Yard layer Nowhere", "unknown layer"},
        {"set /Yard parent /Nowhere", "no entity at '/Nowhere'"},
        {"set /Yard speed 1", "unknown property or component 'speed'"},
        {"set /Yard parent.name X", "cannot write 'name' of none"},
        {"set /Yard name", "usage: set"},
        {"get /Yard bogus", "unknown property or component 'bogus'"},
        {"get /Yard parent.name", "cannot read 'name' of none"},
        {"get /Yard", "usage: get"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(isError(run(c.command), c.message));
    }
    // `set /Yard name` without a value has to be a usage error. Had it been taken as an empty
    // name, this selector would no longer find the entity.
    EXPECT_EQ(run("get /Yard name"), okLine("\"Yard\""));
}

// ---- component fields -------------------------------------------------------------

TEST_F(DriverTest, ReadsComponentFields) {
    struct Case {
        std::string selector;
        const char* property;
        const char* json;
    };
    // A handle prints as the path of the entity it leads to, even when it holds a component, as
    // `leader` does. The next name after it may then be a field of that component (`label`,
    // `speed`) or a property of its entity (`name`, `activeSelf`). Small has no leader, so
    // `leader.leader` reads null: an empty handle may be read, only going through it is an error.
    // The size 2 of Play2's callback list is its Load(2) and its Open.
    const Case cases[] = {
        {kBig, "DrvTruck.speed", "0.1"},
        {kBig, "DrvTruck.wheels", "4"},
        {kBig, "DrvTruck.label", "\"big\""},
        {kBig, "DrvTruck.loaded", "false"},
        {kBig, "DrvTruck.target", "[0,0,0]"},
        {kBig, "DrvTruck.target.y", "0"},
        // Lists: whole, by index, their size.
        {kBig, "DrvTruck.stops", "[3,5,8]"},
        {kBig, "DrvTruck.stops[0]", "3"},
        {kBig, "DrvTruck.stops[2]", "8"},
        {kBig, "DrvTruck.stops.size", "3"},
        {"/Yard/Small", "DrvTruck.stops", "[]"},
        {"/Yard/Small", "DrvTruck.stops.size", "0"},
        {kBig, "DrvTruck.route[1]", "[1,0,0]"},
        {kBig, "DrvTruck.route[1].x", "1"},
        // Records.
        {kBig, "DrvTruck.cargo", "{\"crates\":2,\"kind\":\"bricks\"}"},
        {kBig, "DrvTruck.cargo.kind", "\"bricks\""},
        // Handles read as paths and lead on to what they hold.
        {kBig, "DrvTruck.garage", "\"/Yard/Garage\""},
        {kBig, "DrvTruck.garage.name", "\"Garage\""},
        {kBig, "DrvTruck.garage.parent", "\"/Yard\""},
        {kBig, "DrvTruck.leader", "\"/Yard/Small\""},
        {kBig, "DrvTruck.leader.label", "\"small\""},
        {kBig, "DrvTruck.leader.speed", "0.5"},
        {kBig, "DrvTruck.leader.name", "\"Small\""},
        {kBig, "DrvTruck.leader.activeSelf", "true"},
        {kBig, "DrvTruck.leader.leader", "null"},
        {"/Yard/Small", "DrvTruck.garage", "null"},
        // Every component has `enabled`.
        {kBig, "DrvTruck.enabled", "true"},
        {"/Canvas/Off", "DrvButton.enabled", "false"},
        // Callback lists read as records of target, method and argument.
        {"/Canvas/Play1", "DrvButton.onClick[0].method", "\"Load\""},
        {"/Canvas/Play1", "DrvButton.onClick[0].argument", "1"},
        {"/Canvas/Play1", "DrvButton.onClick[0].target", "\"/Canvas/Menu\""},
        {"/Canvas/Play2", "DrvButton.onClick.size", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector + " " + c.property);
        EXPECT_EQ(run("get " + c.selector + " " + c.property), okLine(c.json));
    }
}

TEST_F(DriverTest, WritesComponentFields) {
    const std::string b = kBig;
    // A write to part of a value must leave the rest alone. `stops[1] 9` turns [3,5,8] into
    // [3,9,8], `route[0].y 2` touches one number of the first of two points, and `cargo.crates 5`
    // keeps the kind. A write to a whole list may change its size, as the two-entry `stops` shows.
    // Rows that go through a handle are checked on the entity it leads to, by that entity's own
    // path.
    const std::vector<WriteCase> cases = {
        {"set " + b + " DrvTruck.speed 0.25", "0.25", "get " + b + " DrvTruck.speed", "0.25"},
        {"set " + b + " DrvTruck.wheels 6", "6", "get " + b + " DrvTruck.wheels", "6"},
        {"set " + b + " DrvTruck.label \"Big Red\"", "\"Big Red\"", "get " + b + " DrvTruck.label", "\"Big Red\""},
        {"set " + b + " DrvTruck.loaded true", "true", "get " + b + " DrvTruck.loaded", "true"},
        {"set " + b + " DrvTruck.target [1, 2, 3]", "[1,2,3]", "get " + b + " DrvTruck.target", "[1,2,3]"},
        {"set " + b + " DrvTruck.target.z 9", "9", "get " + b + " DrvTruck.target", "[0,0,9]"},
        {"set " + b + " DrvTruck.stops [1, 2]", "[1,2]", "get " + b + " DrvTruck.stops.size", "2"},
        {"set " + b + " DrvTruck.stops[1] 9", "9", "get " + b + " DrvTruck.stops", "[3,9,8]"},
        {"set " + b + " DrvTruck.route[0].y 2", "2", "get " + b + " DrvTruck.route", "[[0,2,0],[1,0,0]]"},
        {"set " + b + " DrvTruck.cargo.crates 5", "5", "get " + b + " DrvTruck.cargo",
         "{\"crates\":5,\"kind\":\"bricks\"}"},
        {"set " + b + " DrvTruck.cargo {crates: 1, kind: \"sand\"}", "{\"crates\":1,\"kind\":\"sand\"}",
         "get " + b + " DrvTruck.cargo.kind", "\"sand\""},
        {"set " + b + " DrvTruck.garage /Canvas", "\"/Canvas\"", "get " + b + " DrvTruck.garage.layer", "5"},
        {"set " + b + " DrvTruck.garage none", "null", "get " + b + " DrvTruck.garage", "null"},
        // An entity path given to a component handle picks its component.
        {"set " + b + " DrvTruck.leader /Yard/Parked", "\"/Yard/Parked\"", "get " + b + " DrvTruck.leader.label",
         "\"parked\""},
        // Writes through handles land on what they hold.
        {"set " + b + " DrvTruck.garage.activeSelf false", "false", "get /Yard/Garage activeSelf", "false"},
        {"set " + b + " DrvTruck.leader.label tow", "\"tow\"", "get /Yard/Small DrvTruck.label", "\"tow\""},
        {"set " + b + " DrvTruck.leader.position [0, 1, 0]", "[0,1,0]", "get /Yard/Small position", "[0,1,0]"},
        {"set " + b + " DrvTruck.enabled false", "false", "get " + b + " DrvTruck.enabled", "false"},
        {"set /Canvas/Off DrvButton.enabled true", "true", "get action:DrvMenu.Load name", "\"Off\""},
    };
    // The reset between rows matters for the rows that write through `leader` and `garage`:
    // earlier rows point those handles somewhere else or clear them.
    checkWrites(cases, [this](const std::string& l) { return run(l); }, [this] { resetYard(); });
}

TEST_F(DriverTest, BadFieldReadsAndWritesAreReportedByName) {
    const std::string b = kBig;
    struct Case {
        std::string command;
        const char* message;
    };
    // Reads and writes walk the same kind of path, so many mistakes appear once with `get` and
    // once with `set`. Indexes start at 0, so `stops[3]` is already one past the end of a list of
    // three, and a write there must not make the list grow. An entity path given to a component
    // handle is accepted only when that entity has the component, which the garage does not.
    const Case cases[] = {
        {"get " + b + " DrvTruck.nope", "DrvTruck has no field 'nope'"},
        {"set " + b + " DrvTruck.nope 1", "DrvTruck has no field 'nope'"},
        // Not a field of the class, even though the entity has a position.
        {"set " + b + " DrvTruck.position [0, 0, 0]", "DrvTruck has no field 'position'"},
        {"get /Yard DrvTruck.speed", "'/Yard' has no DrvTruck"},
        {"set /Yard DrvTruck.speed 1", "'/Yard' has no DrvTruck"},
        {"get /Yard Bulldozer.speed", "unknown property or component 'Bulldozer'"},
        {"set /Yard Bulldozer.speed 1", "unknown property or component 'Bulldozer'"},
        {"set " + b + " DrvTruck 3", "name a field of DrvTruck"},
        {"get " + b + " DrvTruck.stops[3]", "index 3 is out of range for 'stops' of size 3"},
        {"set " + b + " DrvTruck.stops[5] 1", "index 5 is out of range for 'stops'"},
        {"get " + b + " DrvTruck.label[0]", "'label' is not a list"},
        {"get " + b + " DrvTruck.stops[x]", "bad index"},
        {"get " + b + " DrvTruck.", "empty name"},
        {"get " + b + " DrvTruck.cargo.colour", "no 'colour' in"},
        {"set " + b + " DrvTruck.cargo.colour 1", "no 'colour' to write"},
        {"get /Yard/Small DrvTruck.garage.name", "cannot read 'name' of none"},
        {"set /Yard/Small DrvTruck.garage.name x", "cannot write 'name' of none"},
        {"get " + b + " DrvTruck.leader.leader.label", "cannot read 'label' of none"},
        {"get " + b + " DrvTruck.leader.nope", "'nope'"},
        {"set " + b + " DrvTruck.speed fast", "expected a number"},
        {"set " + b + " DrvTruck.wheels 2.5", "expected a whole number"},
        {"set " + b + " DrvTruck.leader /Yard/Garage", "'/Yard/Garage' has no DrvTruck"},
    };
    // No reset between the rows: a failing command that changed something would leave it for the
    // reads after the loop to find.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(isError(run(c.command), c.message));
    }
    // Nothing was written by the failed commands.
    EXPECT_EQ(run("get " + b + " position"), okLine("[11,2,3]"));
    // Guards the conversion of `fast`: a parser that gave 0 for bad text and stored it would show
    // up here.
    EXPECT_EQ(run("get " + b + " DrvTruck.speed"), okLine("0.1"));
    // Still three entries with their old values, so the write to `stops[5]` neither extended the
    // list nor landed on another entry.
    EXPECT_EQ(run("get " + b + " DrvTruck.stops"), okLine("[3,5,8]"));
}

// ---- calls -------------------------------------------------------------------------

TEST_F(DriverTest, CallsRegisteredMethods) {
    const std::string b = kBig;
    // A call prints null, so its effect is read from a field the method changes: `honks`, `gear`,
    // `label` or `level`. The argument is the rest of the line, and `Big Blue` arrives as one text
    // with or without quotes. When the selector matches more than one entity, as `type:DrvTruck`
    // does, the first match in scene order, the big truck, gets the call.
    const std::vector<WriteCase> cases = {
        {"call " + b + " DrvTruck.Honk", "null", "get " + b + " DrvTruck.honks", "1"},
        {"call " + b + " DrvTruck.Shift 3", "null", "get " + b + " DrvTruck.gear", "3"},
        {"call " + b + " DrvTruck.Rename \"Big Blue\"", "null", "get " + b + " DrvTruck.label", "\"Big Blue\""},
        {"call " + b + " DrvTruck.Rename Big Blue", "null", "get " + b + " DrvTruck.label", "\"Big Blue\""},
        {"call /Canvas/Menu DrvMenu.Load 2", "null", "get /Canvas/Menu DrvMenu.level", "2"},
        {"call name:Parked DrvTruck.Honk", "null", "get /Yard/Parked DrvTruck.honks", "1"},
        {"call type:DrvTruck DrvTruck.Shift 5", "null", "get " + b + " DrvTruck.gear", "5"},
    };
    checkWrites(cases, [this](const std::string& l) { return run(l); }, [this] { resetYard(); });
}

TEST_F(DriverTest, BadCallsAreReportedByName) {
    const std::string b = kBig;
    struct Case {
        std::string command;
        const char* message;
    };
    // The argument is checked against the method before the call in all three ways it can be
    // wrong: missing for Shift, not a number for Shift, and given to Honk, which takes none.
    const Case cases[] = {
        {"call " + b + " DrvTruck.Fly", "DrvTruck has no method 'Fly'"},
        {"call " + b + " Bulldozer.Push", "unknown class 'Bulldozer'"},
        {"call /Yard DrvTruck.Honk", "'/Yard' has no DrvTruck"},
        {"call " + b + " Honk", "name the method as Component.method"},
        {"call " + b + " DrvTruck.Shift", "needs an argument"},
        {"call " + b + " DrvTruck.Shift fast", "expected a number"},
        {"call " + b + " DrvTruck.Honk 1", "takes no argument"},
        {"call " + b, "usage: call"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(isError(run(c.command), c.message));
    }
    // `Honk 1` was refused before the method ran and not after it, otherwise this would read 1.
    EXPECT_EQ(run("get " + b + " DrvTruck.honks"), okLine("0"));
}

// ---- expectations -------------------------------------------------------------------

TEST_F(DriverTest, ExpectComparesWithEveryOperator) {
    const std::string b = kBig;
    struct Case {
        std::string line;
        bool passes;
    };
    // As a double, the float nearest to 0.1 is about 0.1000000015, so comparing it with the double
    // 0.1 would make `==` fail and `>` pass. The script's number has to be brought to a float
    // first. 0.1000001 is still a different float, as neighbours near 0.1 are about 7.5e-9 apart.
    // For `~=` the rows bound the tolerance: a difference of 0.00005 passes, 0.0002 does not.
    // Lists of different lengths are unequal, not an error.
    const Case cases[] = {
        {"expect count tag:Vehicle == 3", true},
        {"expect count tag:Vehicle == 2", false},
        {"expect count tag:Vehicle != 2", true},
        {"expect count tag:Vehicle != 3", false},
        {"expect count tag:Vehicle < 4", true},
        {"expect count tag:Vehicle < 3", false},
        {"expect count tag:Vehicle <= 3", true},
        {"expect count tag:Vehicle <= 2", false},
        {"expect count tag:Vehicle > 2", true},
        {"expect count tag:Vehicle > 3", false},
        {"expect count tag:Vehicle >= 3", true},
        {"expect count tag:Vehicle >= 4", false},
        // A float field holds 0.1 as the nearest float; the script's 0.1 is that value.
        {"expect get " + b + " DrvTruck.speed == 0.1", true},
        {"expect get " + b + " DrvTruck.speed != 0.1", false},
        {"expect get " + b + " DrvTruck.speed <= 0.1", true},
        {"expect get " + b + " DrvTruck.speed >= 0.1", true},
        {"expect get " + b + " DrvTruck.speed < 0.1", false},
        {"expect get " + b + " DrvTruck.speed > 0.1", false},
        {"expect get " + b + " DrvTruck.speed < 0.11", true},
        {"expect get " + b + " DrvTruck.speed > 0.09", true},
        {"expect get " + b + " DrvTruck.speed == 0.1000001", false},
        {"expect get " + b + " DrvTruck.speed ~= 0.10005", true},
        {"expect get " + b + " DrvTruck.speed ~= 0.1002", false},
        // ~= per component on vectors.
        {"expect get " + b + " position ~= [11.00005, 2, 2.99995]", true},
        {"expect get " + b + " position ~= [11.001, 2, 3]", false},
        {"expect get " + b + " position ~= [11, 2]", false},
        {"expect get " + b + " position == [11, 2, 3]", true},
        {"expect get " + b + " position == [11, 2, 3.001]", false},
        // Lists and contains.
        {"expect get " + b + " DrvTruck.stops == [3, 5, 8]", true},
        {"expect get " + b + " DrvTruck.stops == [3, 5]", false},
        {"expect get " + b + " DrvTruck.stops contains 5", true},
        {"expect get " + b + " DrvTruck.stops contains 4", false},
        {"expect get " + b + " DrvTruck.route contains [1, 0, 0]", true},
        {"expect get " + b + " DrvTruck.route contains [1, 1, 0]", false},
        // Text, with or without quotes, and contains on text.
        {"expect get " + b + " DrvTruck.label contains ig", true},
        {"expect get " + b + " DrvTruck.label contains \"small\"", false},
        {"expect get " + b + " DrvTruck.label == big", true},
        {"expect get " + b + " DrvTruck.label == \"big\"", true},
        {"expect get " + b + " DrvTruck.label != small", true},
        {"expect get " + b + " name == \"Big Truck\"", true},
        {"expect get " + b + " name == Big Truck", true},
        // Booleans, records, handles and none.
        {"expect get " + b + " DrvTruck.loaded == false", true},
        {"expect get " + b + " DrvTruck.loaded == true", false},
        {"expect get " + b + " DrvTruck.cargo == {crates: 2, kind: \"bricks\"}", true},
        {"expect get " + b + " DrvTruck.cargo == {crates: 3, kind: \"bricks\"}", false},
        {"expect get " + b + " DrvTruck.garage == /Yard/Garage", true},
        {"expect get " + b + " DrvTruck.garage != /Yard", true},
        {"expect get " + b + " DrvTruck.leader == /Yard/Small", true},
        {"expect get " + b + " parent == /Yard", true},
        {"expect get /Yard/Small DrvTruck.garage == null", true},
        {"expect get /Yard/Small DrvTruck.garage == none", true},
        {"expect get " + b + " DrvTruck.garage == null", false},
        {"expect scene == {\"name\": \"Yard\", \"index\": 0}", true},
        {"expect scene == {name: \"Other\", index: 1}", false},
        {"expect prefs get coins == 0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The driver lives on from row to row here, so the rows check how far the counts moved and
        // not their totals.
        const int passedBefore = driver().passed(), failedBefore = driver().failed();
        std::string line = run(c.line);
        if (c.passes) {
            EXPECT_TRUE(isOk(line));
        } else {
            // Looking for "expected " tells a comparison that came out false from a command that
            // could not run, since both print an error line and both count as failed.
            EXPECT_TRUE(isError(line, "expected "));
        }
        // With the next line this shows that one expectation moves exactly one of the two counts,
        // by one.
        EXPECT_EQ(driver().passed(), passedBefore + (c.passes ? 1 : 0));
        EXPECT_EQ(driver().failed(), failedBefore + (c.passes ? 0 : 1));
    }
}

TEST_F(DriverTest, ExpectPrintsTheValueOrWhatWasExpectedAndWhatCame) {
    EXPECT_EQ(run("expect count tag:Vehicle == 3"), okLine("3"));
    EXPECT_EQ(run("expect get /Yard/Small DrvTruck.label == small"), okLine("\"small\""));
    EXPECT_EQ(run("expect count tag:Vehicle == 2"), "{\"ok\":false,\"error\":\"line 3: expected == 2, got 3\"}");
    EXPECT_EQ(run("expect get /Yard/Small position ~= [1, 2, 3]"),
              "{\"ok\":false,\"error\":\"line 4: expected ~= [1,2,3], got [10,0,0]\"}");
}

TEST_F(DriverTest, ExpectationsThatCannotBeCheckedFail) {
    const std::string b = kBig;
    struct Case {
        std::string line;
        const char* message;
    };
    // An expectation counts as failed not only when the comparison is false but also when it makes
    // no sense (`<` on text, `contains` on a number), is incomplete, or has a query that fails.
    // Otherwise a misspelt check would vanish from the closing line. Only commands that read may
    // follow `expect`, so that checking a value does not write to the scene.
    const Case cases[] = {
        {"expect get " + b + " DrvTruck.label < 3", "'<' compares numbers"},
        {"expect get " + b + " DrvTruck.wheels contains 4", "'contains' needs text or a list"},
        {"expect count /Yard", "usage: expect"},
        {"expect count /Yard ==", "usage: expect"},
        {"expect get " + b + " DrvTruck.nope == 1", "DrvTruck has no field 'nope'"},
        {"expect get name:Ghost name == Ghost", "nothing matches 'name:Ghost'"},
        {"expect set " + b + " name x == x", "'set' is not a reading command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const int failedBefore = driver().failed();
        EXPECT_TRUE(isError(run(c.line), c.message));
        // The same count that a false comparison raises, so the closing line shows these as
        // failures too.
        EXPECT_EQ(driver().failed(), failedBefore + 1);
    }
    EXPECT_EQ(driver().passed(), 0);
    EXPECT_EQ(run("get " + b + " name"), okLine("\"Big Truck\""));  // the set did not run
}

// ---- time ------------------------------------------------------------------------------

TEST_F(DriverTest, StepFramesAndWaitAdvanceByWholeFrames) {
    struct Case {
        float dt;
        const char* command;
        int frames;
    };
    // A wait is rounded up to whole frames: 0.02 s at 1/60 is 1.2 frames and runs 2. The rounding
    // needs a little slack for numbers that miss a whole frame by a hair. 0.0166667 s is about
    // 1.000002 frames and must stay 1, and 0.3 over a step of 0.1, both as floats, is about
    // 3.00000007 and must stay 3. A wait of 0 runs no frame at all.
    const Case cases[] = {
        {1.0f / 60, "step", 1},
        {1.0f / 60, "frames 0", 0},
        {1.0f / 60, "frames 5", 5},
        {1.0f / 60, "wait 0", 0},
        {1.0f / 60, "wait 0.001", 1},
        {1.0f / 60, "wait 0.0166667", 1},
        {1.0f / 60, "wait 0.02", 2},
        {1.0f / 60, "wait 0.1", 6},
        {1.0f / 60, "wait 0.5", 30},
        {1.0f / 60, "wait 1", 60},
        {1.0f / 60, "wait 2.5", 150},
        {1.0f / 60, "wait 100", 6000},
        {0.02f, "wait 0.1", 5},
        {0.02f, "wait 0.03", 2},
        {0.1f, "wait 0.3", 3},
        {0.1f, "wait 0.7", 7},
        {0.1f, "wait 2.3", 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " at dt " + std::to_string(c.dt));
        // Also brings the step count back to zero: the second row expects 0 steps right after a
        // row that made one.
        resetYard();
        // The step length belongs to the host, so the driver has to ask for it when it turns
        // seconds into frames and cannot assume 1/60.
        host.dt = c.dt;
        std::string line = run(c.command);
        EXPECT_EQ(host.steps, c.frames);
        // It prints the game time since start.
        ASSERT_TRUE(isOk(line));
        // The isOk assertion above makes this offset valid. strtod stops by itself at the closing
        // brace, so the line needs no trimming.
        double printed = std::strtod(line.c_str() + kOkStart.size(), nullptr);
        // The time is a sum of float steps, so the allowed error grows with their number: about
        // 0.000002 s for one frame and 0.006 s for the 6000 frames of `wait 100`, still less than
        // one step.
        EXPECT_NEAR(printed, c.frames * static_cast<double>(c.dt), 1e-6 * (1 + c.frames));
        // The host's steps are real frames of the world.
        EXPECT_EQ(run("get /Yard/Small DrvTruck.updates"), okLine(std::to_string(c.frames)));
    }
}

TEST_F(DriverTest, BadTimeCommandsAreReported) {
    struct Case {
        const char* command;
        const char* message;
    };
    // The limit is one day of game time: 86400 s, or 86400 * 60 = 5184000 frames at 1/60, and the
    // rows 86401 and 5184001 are one past it. Numbers that cannot be held at all get the usage
    // instead: 1e39 is past a float, and the 23-digit count is past a long. 1e30 fits a float and
    // 9223372036854775807 fits a 64-bit long, so these two reach the limit check. `hold` shares
    // the limit with `wait`.
    const Case cases[] = {
        {"wait -1", "usage: wait SECONDS"},
        {"wait soon", "usage: wait SECONDS"},
        {"wait", "usage: wait SECONDS"},
        {"wait nan", "usage: wait SECONDS"},
        {"wait 1e39", "usage: wait SECONDS"},  // past a float
        {"frames -2", "usage: frames N"},
        {"frames 1.5", "usage: frames N"},
        {"frames", "usage: frames N"},
        {"step 3", "usage: step"},
        // Past a long, or more game time than any script means: refused
        // rather than run for ever (or cast past a long).
        {"frames 12345678901234567890123", "usage: frames N"},
        {"frames 9223372036854775807", "more than a day of game time"},
        {"frames 5184001", "more than a day of game time"},
        {"wait 1e30", "more than a day of game time"},
        {"wait 86401", "more than a day of game time"},
        {"hold 1e30", "more than a day of game time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(isError(run(c.command), c.message));
    }
    // The limit is checked before the first frame, so an overlong wait does not run up to the
    // limit and then stop.
    EXPECT_EQ(host.steps, 0);
    // `hold 1e30` must be refused before the pointer is told to hold; otherwise the press would be
    // left without its release.
    EXPECT_TRUE(host.calls.empty());
}

// Scene text is not always well-formed UTF-8; the JSON lines always are,
// with U+FFFD for each byte that belongs to no character.
TEST_F(DriverTest, TextThatIsNotUtf8ReachesTheJsonAsReplacementCharacters) {
    struct Case {
        std::string name;
        std::string json;
    };
    // The count of replacements equals the count of bad bytes, not of broken characters: a
    // surrogate written in three bytes gives three. Well-formed characters pass through as they
    // are, while the replacement is written as the six-character escape. In "cut short inside" the
    // x after the broken sequence must survive. The literal "a\xff" "b" is split because a hex
    // escape takes in all hex digits that follow, and b is one.
    const Case cases[] = {
        {"Truck \xc3\xa9 \xf0\x9f\x9a\x9a", "\"Truck \xc3\xa9 \xf0\x9f\x9a\x9a\""},  // é and a truck stay
        {"a\xff" "b", "\"a\\ufffdb\""},                                                 // not a UTF-8 byte
        {"\x80", "\"\\ufffd\""},                                                       // a lone continuation
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                                          // overlong '/'
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},                               // a surrogate
        {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},                   // past U+10FFFF
        {"cut \xe2\x82", "\"cut \\ufffd\\ufffd\""},                                   // cut short at the end
        {"\xe2\x82" "x", "\"\\ufffd\\ufffdx\""},                                         // cut short inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ty::Entity* garage = ty::world().find("/Yard/Garage");
        // The pointer is used on the next line, so a missing garage has to end the test here.
        ASSERT_NE(garage, nullptr);
        // The name is set directly on the entity, so the bytes reach the output without first
        // passing through the script parser.
        garage->setName(c.name);
        // Goes through the truck's `garage` handle, because no path with the old name finds the
        // garage while it is renamed.
        EXPECT_EQ(run("get \"/Yard/Big Truck\" DrvTruck.garage.name"), okLine(c.json));
        // The next round looks the garage up by its path again, and would find nothing if the odd
        // name stayed.
        garage->setName("Garage");
    }
}

TEST_F(DriverTest, PositionsPastAFloatAreRefusedLikeFloatFields) {
    // A float ends near 3.4e38. All three values fit a double, so they parse as numbers and only
    // the narrowing can catch them. The bad number stands in a different place each time, so all
    // three components need the check, and the negative one shows that the size counts and not the
    // sign.
    for (const char* bad : {"[1e39, 0, 0]", "[0, -1e39, 0]", "[0, 0, 4e38]"}) {
        SCOPED_TRACE(bad);
        // The entity's position and a vector field, tried on the next line, are written by
        // different routes and have to obey the same range.
        EXPECT_TRUE(isError(run("set " + kBig + " localPosition " + bad), "out of range"));
        EXPECT_TRUE(isError(run("set " + kBig + " DrvTruck.target " + bad), "out of range"));
    }
    EXPECT_TRUE(isError(run("set " + kBig + " DrvTruck.speed 1e39"), "out of range"));
    // "[0, 0, 4e38]" has two good numbers before the bad one, so this also shows that nothing is
    // stored until the whole vector has been accepted.
    EXPECT_EQ(run("get " + kBig + " localPosition"), okLine("[1,2,3]"));
}

// ---- scenes ----------------------------------------------------------------------------

TEST_F(DriverTest, LoadsScenesByName) {
    EXPECT_EQ(run("scene"), okLine("{\"name\":\"Yard\",\"index\":0}"));
    EXPECT_EQ(run("load Other"), okLine("{\"name\":\"Other\",\"index\":1}"));
    // The new scene replaces the old one: what stood in the yard is gone as soon as `load` has
    // returned.
    EXPECT_EQ(run("count /Yard"), okLine("0"));
    EXPECT_EQ(run("count /Lone"), okLine("1"));
    // A load returns once the new scene has run its first frame.
    EXPECT_EQ(run("load Yard"), okLine("{\"name\":\"Yard\",\"index\":0}"));
    // Reads 1 and not 0, unlike the scene resetYard sets up, where `frames 0` leaves the count at
    // 0. A script can therefore look at a loaded scene right away, without a `step` first.
    EXPECT_EQ(run("get /Yard/Small DrvTruck.updates"), okLine("1"));
}

TEST_F(DriverTest, ScenesThatCannotLoadAreReported) {
    EXPECT_TRUE(isError(run("load Nowhere"), "scene 'Nowhere' is not in the build order"));
    // The line is kept because two things are looked for in the same message: the scene that
    // failed and the reason it failed.
    std::string line = run("load Broken");
    EXPECT_TRUE(isError(line, "scene 'Broken' failed to load"));
    EXPECT_TRUE(isError(line, "unknown component type 'NoSuchBehaviour'"));
    // The running scene stays.
    EXPECT_EQ(run("scene"), okLine("{\"name\":\"Yard\",\"index\":0}"));
    // The scene command could still name Yard with its entities already cleared, so the entities
    // are checked as well. A failed load must not take down the running scene before the new one
    // is known to work.
    EXPECT_EQ(run("count /Yard"), okLine("1"));

    // A missing name is a usage error, not a request to load the current scene again.
    EXPECT_TRUE(isError(run("load"), "usage: load SCENE"));
}

// ---- preferences, seed --------------------------------------------------------------------

TEST_F(DriverTest, ReadsAndWritesPreferences) {
    // Written past the driver, to show that `prefs get` reads the game's own store and not values
    // the driver keeps for itself.
    ty::preferences().setInt("stars", 7);
    // In the order of the commands below. `prefs set` prints the stored value, a passed `expect`
    // prints the value it read, and the key nobody has set reads 0.
    const std::vector<std::string> want = {okLine("5"),  okLine("5"),  okLine("5"),  okLine("7"),
                                           okLine("0"),  okLine("42"), okLine("42"), okLine("-3")};
    EXPECT_EQ(runAll({"prefs set coins 5", "prefs get coins", "expect prefs get coins == 5", "prefs get stars",
                      "prefs get never", "prefs set \"best time\" 42", "prefs get \"best time\"", "prefs set coins -3"}),
              want);
    EXPECT_EQ(ty::preferences().getInt("coins"), -3);
    // The store's key has no quotes: they only keep the two words together in the script.
    EXPECT_EQ(ty::preferences().getInt("best time"), 42);

    for (const char* bad : {"prefs set coins 1.5", "prefs set coins", "prefs get", "prefs clear"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(isError(run(bad), "usage: prefs"));
    }
    // The value is past 2147483647. It has the right form, so it gets its own message and not the
    // usage; cut down to 32 bits it would have been stored as -1294967296.
    EXPECT_TRUE(isError(run("prefs set coins 3000000000"), "a preference is a 32-bit integer"));
    // Still the last good value after all five refused commands.
    EXPECT_EQ(ty::preferences().getInt("coins"), -3);
}

TEST_F(DriverTest, SeedsTheRandomSource) {
    EXPECT_EQ(run("seed 42"), okLine("null"));
    EXPECT_EQ(ty::random::currentSeed(), 42u);
    EXPECT_TRUE(isError(run("seed many"), "usage: seed N"));
    // The bad argument must leave the seed as it was; taking `many` as 0 would reseed the random
    // source without a word.
    EXPECT_EQ(ty::random::currentSeed(), 42u);
}

// ---- sounds, advertising, log ------------------------------------------------------

TEST_F(DriverTest, SoundsAndAdsAreReadOnceEach) {
    // `engine` is recorded directly and `horn` by Honk in the next call, so the list below holds
    // both sources in the order they happened.
    ty::journal::record("sounds", "engine");
    run("call \"/Yard/Big Truck\" DrvTruck.Honk");
    ty::journal::record("ads", "banner load");
    const std::vector<std::string> want = {okLine("[\"banner load\"]"), okLine("[\"engine\",\"horn\"]"), okLine("[]"),
                                           okLine("[]")};
    // Sounds and ads are separate lists: reading the ads first leaves the sounds in place. Reading
    // empties the list, so the second question about each gives [].
    EXPECT_EQ(runAll({"ads", "sounds", "sounds", "ads"}), want);

    // An expectation reads them too, and so takes them.
    ty::journal::record("sounds", "horn");
    EXPECT_EQ(run("expect sounds contains horn"), okLine("[\"horn\"]"));
    // Passes because the expectation before it took the sound. A script that needs two checks on
    // the same sounds therefore has to make do with one reading.
    EXPECT_EQ(run("expect sounds == []"), okLine("[]"));
    EXPECT_EQ(driver().passed(), 2);
}

TEST_F(DriverTest, LogLinesAreReadOnce) {
    ty::log::info("truck arrived");
    ty::log::warning("low fuel");
    // Lines of all levels come out together, oldest first, as the bare message without a word for
    // the level.
    EXPECT_EQ(run("log"), okLine("[\"truck arrived\",\"low fuel\"]"));
    EXPECT_EQ(run("log"), okLine("[]"));
    ty::log::error("flat tyre on the big truck");
    // On a list of texts `contains` is satisfied by part of an entry, so a script need not repeat
    // the whole log line. The value printed is still the full list.
    EXPECT_EQ(run("expect log contains \"flat tyre\""), okLine("[\"flat tyre on the big truck\"]"));
    EXPECT_EQ(run("expect log == []"), okLine("[]"));
}

// ---- quit ----------------------------------------------------------------------------------

TEST_F(DriverTest, QuitStopsTheScriptAndStillCloses) {
    // The expectation after `quit` would fail if it ran. "0 failed" and status 0 thus prove that
    // the rest of the script was skipped, and not just its output.
    ScriptRun r = script("count /Yard\nquit\ncount /Yard\nexpect count /Yard == 5\n");
    EXPECT_EQ(r.lines, (std::vector<std::string>{okLine("1"), okLine("null"), "0 passed, 0 failed"}));
    EXPECT_EQ(r.status, 0);

    resetYard();
    r = script("expect count /Yard == 2\nquit\nstep\n");
    // The lines are indexed below, so a wrong number of them must stop the test first.
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_TRUE(isError(r.lines[0], "expected == 2, got 1"));
    EXPECT_EQ(r.lines[1], okLine("null"));
    EXPECT_EQ(r.lines[2], "0 passed, 1 failed");
    // `quit` ends the script but does not clear what went wrong before it: the failed expectation
    // still decides the status.
    EXPECT_EQ(r.status, 1);
    // The `step` after `quit` made no frame.
    EXPECT_EQ(host.steps, 0);
}

// ---- input -----------------------------------------------------------------------------------

TEST_F(DriverTest, InputCommandsGoToTheHost) {
    struct Case {
        const char* command;
        std::vector<std::string> calls;
    };
    // The host writes down what it is asked to do, and `@` gives the number of steps made by then.
    // `hold 0.05` is three frames of 1/60, so the hold is at @0 and the release at @3. Quotes and
    // selectors are resolved before the host is called: it gets the axis name `Mouse X` bare, and
    // the entity Play2 in place of the action selector.
    const Case cases[] = {
        {"pointer down 10 20", {"pointer down 10 20 @0"}},
        {"pointer move 5.5 6", {"pointer move 5.5 6 @0"}},
        {"pointer up 1 2", {"pointer up 1 2 @0"}},
        {"hold 0.05", {"pointer hold 0 0 @0", "pointer release 0 0 @3"}},
        {"touches 2", {"touches 2"}},
        {"finger 3 down 10 20", {"finger 3 down 10 20"}},
        {"finger 0 up 7.5 8 mouse", {"finger 0 up 7.5 8 mouse"}},
        {"key down 32", {"key down 32"}},
        {"key up 27", {"key up 27"}},
        {"axis Horizontal -0.5", {"axis Horizontal -0.5"}},
        {"axis \"Mouse X\" 1", {"axis Mouse X 1"}},
        {"screenshot shot.png", {"screenshot shot.png"}},
        {"press action:DrvMenu.Load(2)", {"press /Canvas/Play2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        resetYard();
        EXPECT_TRUE(isOk(run(c.command)));
        // The whole list is compared, so a command that also caused some other input would fail,
        // not only one that missed its own.
        EXPECT_EQ(host.calls, c.calls);
    }
}

TEST_F(DriverTest, InputThatCannotBeGivenIsReported) {
    struct Case {
        const char* command;
        const char* message;
    };
    // Two sources of failure are mixed here. The messages about the missing camera and joystick
    // come from the host and have to reach the script unchanged; the usage errors are found by the
    // driver before the host is asked. Key codes are numbers, so `space` is refused, and 11
    // touches or a finger numbered 10 are out of range.
    const Case cases[] = {
        {"press name:Ghost", "nothing matches 'name:Ghost'"},
        {"tap /Yard", "no camera in the test yard"},
        {"drag /Yard 1 2 over 0.5", "no camera in the test yard"},
        {"pointer world 1 2 3", "no camera in the test yard"},
        {"joystick 0.5", "no joystick in the test yard"},
        {"pointer sideways 1 2", "usage: pointer"},
        {"touches 11", "usage: touches"},
        {"press /Canvas/Play2 thumb", "usage: press"},
        {"finger 10 down 1 2", "usage: finger"},
        {"finger 1 lift 1 2", "usage: finger"},
        {"finger 1 down 1 2 pen", "usage: finger"},
        {"key down space", "usage: key"},
        {"axis Horizontal", "usage: axis"},
        {"hold", "usage: hold"},
        {"drag /Yard 1 over 0.5", "usage: drag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(isError(run(c.command), c.message));
    }
    // `tap` and `drag` need the camera to find the point on the screen, so the failure must come
    // before any press is sent.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.steps, 0);
}

// The big truck is at (11, 2, 3). `drag` walks X and Z at its height;
// `drag2d` walks X and Y at its depth, the plane of a 2D level.
TEST_F(DriverTest, DragsWalkTheGroundOrThePlaneOfA2DLevel) {
    struct Case {
        std::string command;
        // The host's whole record: a "world" entry is a question where a point of the scene lies
        // on the screen, and the pointer or finger entry after it is the input given there.
        std::vector<std::string> calls;
    };
    // The test camera puts a world point at (100 + 10x, 100 - 10y), so (11, 2, 3) lies at 210, 80,
    // and z does not show. 0.05 s is three frames, so each move covers a third of the way: x goes
    // 11, 11.6667, 12.3333, 13. On the path with a corner the length is 2 + 2 = 4, or 4/3 a frame:
    // the second move is 2.6667 along, which is 2 up and 0.6667 to the side. The last point is
    // asked for again for the release.
    const Case cases[] = {
        {"drag " + kBig + " 13 5 over 0.05",
         {"world 11 2 3", "pointer down 210 80 @0", "world 11.6667 2 3.66667", "pointer move 216.667 80 @1",
          "world 12.3333 2 4.33333", "pointer move 223.333 80 @2", "world 13 2 5", "pointer move 230 80 @3",
          "world 13 2 5", "pointer up 230 80 @4"}},
        {"drag2d " + kBig + " 13 5 over 0.05",
         {"world 11 2 3", "pointer down 210 80 @0", "world 11.6667 3 3", "pointer move 216.667 70 @1",
          "world 12.3333 4 3", "pointer move 223.333 60 @2", "world 13 5 3", "pointer move 230 50 @3",
          "world 13 5 3", "pointer up 230 50 @4"}},
        // A path with a corner, at an even speed: 2 units up, then 2 along.
        {"drag2d " + kBig + " 11 4 13 4 over 0.05",
         {"world 11 2 3", "pointer down 210 80 @0", "world 11 3.33333 3", "pointer move 210 66.6667 @1",
          "world 11.6667 4 3", "pointer move 216.667 60 @2", "world 13 4 3", "pointer move 230 60 @3",
          "world 13 4 3", "pointer up 230 60 @4"}},
        // The same walks by a finger, alone or with a phone's mouse events.
        {"drag " + kBig + " 13 5 over 0.05 finger",
         {"world 11 2 3", "finger 8 down 210 80", "world 11.6667 2 3.66667", "finger 8 move 216.667 80",
          "world 12.3333 2 4.33333", "finger 8 move 223.333 80", "world 13 2 5", "finger 8 move 230 80",
          "world 13 2 5", "finger 8 up 230 80"}},
        {"drag2d " + kBig + " 13 5 over 0.05 phone",
         {"world 11 2 3", "finger 8 down 210 80 mouse", "world 11.6667 3 3", "finger 8 move 216.667 70 mouse",
          "world 12.3333 4 3", "finger 8 move 223.333 60 mouse", "world 13 5 3", "finger 8 move 230 50 mouse",
          "world 13 5 3", "finger 8 up 230 50 mouse"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        resetYard();
        // Set after the reset, for every row: without a camera the host turns the drag down, as
        // InputThatCannotBeGivenIsReported shows.
        host.camera = true;
        EXPECT_TRUE(isOk(run(c.command)));
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(host.steps, 5);  // the press, three moves, the release
    }
}

TEST_F(DriverTest, BadDragsAreReportedAndGiveNoInput) {
    struct Case {
        const char* command;
        const char* message;
    };
    // All points and the duration are checked before the drag begins. In `1 2 nan 4` the first
    // point is good and only the second is not, and still no press may go out. An odd count of
    // numbers is a usage error, while a word that is not a number is named as a bad point. The
    // messages start with the command that was typed, `drag` or `drag2d`, though both take the
    // same form.
    const Case cases[] = {
        {"drag2d /Yard 1 over 0.5", "usage: drag2d SELECTOR X Y [X Y ...] over SECONDS"},
        {"drag2d /Yard 1 2 3 over 0.5", "usage: drag2d"},
        {"drag2d /Yard 1 2 during 0.5", "usage: drag2d"},
        {"drag2d /Yard 1 2 over", "usage: drag2d"},
        {"drag2d /Yard 1 2 over soon", "drag2d: bad duration 'soon'"},
        {"drag2d /Yard 1 2 over -1", "drag2d: bad duration '-1'"},
        {"drag2d /Yard 1 two over 0.5", "drag2d: bad point 1 two"},
        {"drag2d /Yard 1 2 nan 4 over 0.5", "drag2d: bad point nan 4"},
        {"drag2d name:Ghost 1 2 over 0.5", "nothing matches 'name:Ghost'"},
        {"drag /Yard 1 2 3 over 0.5", "usage: drag SELECTOR X Z [X Z ...] over SECONDS"},
        {"drag /Yard 1 two over 0.5", "drag: bad point 1 two"},
        {"drag /Yard 1 2 over 0.5 thumb", "usage: drag"},
        {"tap /Yard thumb", "usage: tap"},
    };
    // With the camera on, the refusals can only come from the checks on the command and its
    // selector, and not from a host that cannot place a point.
    host.camera = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(isError(run(c.command), c.message));
    }
    // A press sent before the error was found would leave the pointer down for the commands that
    // follow.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.steps, 0);
}

// Usage errors come from the command table, with the whole usage; a
// two-word command named wrongly gets the usage of all its forms.
TEST_F(DriverTest, UsageErrorsGiveTheWholeUsage) {
    struct Case {
        const char* command;
        const char* message;
    };
    // How much usage is given depends on how far the command was recognised. `prefs get` names a
    // known form, so it gets that form alone; `prefs` and `prefs clear` do not, so they get both.
    // The same holds behind `expect`, which first looks the command up and then asks whether it
    // only reads: `prefs clear` is a usage error there, `prefs set` is not a reading command.
    const Case cases[] = {
        {"count", "usage: count SELECTOR"},
        {"count /Yard /Canvas", "usage: count SELECTOR"},
        {"get /Yard", "usage: get SELECTOR PROPERTY"},
        {"scene now", "usage: scene"},
        {"sounds all", "usage: sounds"},
        {"prefs", "usage: prefs get KEY | prefs set KEY INTEGER"},
        {"prefs clear coins", "usage: prefs get KEY | prefs set KEY INTEGER"},
        {"prefs get", "usage: prefs get KEY"},
        {"prefs set coins", "usage: prefs set KEY INTEGER"},
        {"expect prefs clear coins == 1", "usage: prefs get KEY | prefs set KEY INTEGER"},
        {"expect prefs set coins 1 == 1", "'prefs set' is not a reading command"},
        {"expect fly == 1", "'fly' is not a reading command"},
        {"step 3", "usage: step"},
        {"quit now", "usage: quit"},
        {"key down", "usage: key down|up CODE"},
        {"pointer down 1", "usage: pointer down|move|up X Y | pointer world X Y Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(isError(run(c.command), std::string("line ") + std::to_string(&c - cases + 1) + ": " + c.message));
    }
    EXPECT_EQ(host.steps, 0);
    EXPECT_EQ(run("count /Yard"), okLine("1"));  // `quit now` did not quit
}

TEST_F(DriverTest, HelpListsEveryUsage) {
    std::string want = "[";
    // The text starts as "[", so a size above 1 means that an entry is already there and needs a
    // comma. The parentheses are required, since + binds tighter than the conditional. jsonEscape
    // supplies the quotes around each entry.
    for (const std::string& u : ty::Driver::usages()) want += (want.size() > 1 ? "," : "") + ty::jsonEscape(u);
    EXPECT_EQ(run("help"), okLine(want + "]"));
    EXPECT_EQ(run("expect help contains \"drag2d SELECTOR X Y [X Y ...] over SECONDS\""), okLine(want + "]"));
}

}  // namespace

// The command list in docs/architecture.md is made from the command table:
// when a command changes, paste the list this test prints.
TEST(DriverCommands, TheArchitectureDocsListEveryCommandAsTheTableDoes) {
    // The marker includes its line break, so the text compared begins on the line after it. An
    // edit to the marker's wording or a space behind it makes the search below fail.
    const std::string begin = "<!-- driver commands: made by Driver::commandReference() -->\n";
    const std::string end = "<!-- end of driver commands -->";
    std::ifstream in(std::string(TRUCKYARD_TEST_DIR) + "/../docs/architecture.md");
    // An unreadable path must stop here with its own message; otherwise the empty text would be
    // reported as a missing marker.
    ASSERT_TRUE(in) << "docs/architecture.md cannot be read";
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    // Both searches give npos when a marker is missing. The assertions below have to come before
    // the subtraction, which would otherwise work with that huge value.
    const size_t from = doc.find(begin), to = doc.find(end);
    ASSERT_NE(from, std::string::npos) << "docs/architecture.md has no line " << begin;
    ASSERT_NE(to, std::string::npos) << "docs/architecture.md has no line " << end;
    // The lengths are unsigned, so with the markers in the wrong order the difference would wrap
    // round to a huge count and not turn negative.
    ASSERT_LT(from, to);
    // The comparison is exact, down to spaces and the last line break before the end marker. The
    // list has to be pasted as printed and not laid out by hand.
    EXPECT_EQ(doc.substr(from + begin.size(), to - from - begin.size()), ty::Driver::commandReference())
        << "paste this between the markers:\n"
        << ty::Driver::commandReference();
}

}  // namespace drivertest
