// Kernel memory, error reports, the error log and the kernel texts.
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <sstream>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using kxtest::hook_calls;
using kxtest::read_file;
using kxtest::ScratchDir;
using kxtest::TestApp;

namespace {

// An empty range counts as zeroed.
bool all_zero(const void *p, size_t n) {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// The log's lines with each record's leading time ("HH:MM:SS ") replaced by
// "T ", and the heading's date by "D".
std::vector<std::string> log_lines() {
    // Reads the log in the current directory, so a ScratchDir has to be in place first. Only the
    // changing times and dates are replaced; the padding after them is kept so that the tests can
    // check column widths.
    std::vector<std::string> out;
    std::istringstream in(read_file("kxerror.log"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Date:", 0) == 0) {
            // Drops everything from "Date:" up to the first blank, then keeps the blank and what
            // follows: the application's text when there is one.
            size_t blank = line.find(' ');
            out.push_back("Date:D" + (blank == std::string::npos ? "" : line.substr(blank)));
            continue;
        }
        // A record counts as timed only when it starts with at least one digit or colon and the
        // run ends at a blank. Any other line is passed on as it is, so a stray second line would
        // show up in the comparison.
        size_t t = line.find_first_not_of("0123456789:");
        bool timed = t != std::string::npos && t > 0 && line[t] == ' ';
        out.push_back(timed ? "T" + line.substr(t) : line);
    }
    return out;
}

} // namespace

// Under the sanitizer build, touching all 8 bytes of a block asked for with a
// smaller size shows that the minimum block was really allocated.
TEST(KxMemory, SmallBlocksAreRaisedToEightBytes) {
    for (long size : {0L, 1L, 3L, 7L}) {
        unsigned char *p = static_cast<unsigned char *>(KxAllocMem(size, KxMEMF_CLEAR));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_TRUE(all_zero(p, 8)) << size;
        std::memset(p, 0xAB, 8);
        // The block goes back with the size that was asked for, not with the raised size of 8.
        KxFreeMem(p, size);
    }
}

TEST(KxMemory, ClearFlagZeroesAndOtherFlagsAreIgnored) {
    // The extra bits stand for flags that must neither make the request fail nor stop the
    // clearing.
    auto *p = static_cast<unsigned char *>(KxAllocMem(4096, KxMEMF_CLEAR | 0x1 | 0x100));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(all_zero(p, 4096));
    KxFreeMem(p, 4096);
    KxFreeMem(nullptr, 12); // allowed
}

// A block freed dirty is what the allocator most likely hands out next for
// the same size: the clear must not lean on fresh pages, small or large.
TEST(KxMemory, ClearFlagZeroesReusedBlocks) {
    // The sizes run from a few bytes to well past 4096, with 4096 and 4097 side by side, so that
    // different ways of serving a request are all tried.
    for (long size : {24L, 176L, 1000L, 4096L, 4097L, 70000L}) {
        auto *dirty = static_cast<unsigned char *>(KxAllocMem(size, 0));
        ASSERT_NE(dirty, nullptr) << size;
        std::memset(dirty, 0xAB, static_cast<size_t>(size));
        KxFreeMem(dirty, size);
        auto *p = static_cast<unsigned char *>(KxAllocMem(size, KxMEMF_CLEAR));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_TRUE(all_zero(p, static_cast<size_t>(size))) << size;
        KxFreeMem(p, size);
    }
}

TEST(KxMemory, ReAllocKeepsAndClearsTheRightBytes) {
    auto *p = static_cast<unsigned char *>(KxAllocMem(16, 0));
    ASSERT_NE(p, nullptr);
    // Counting from 1 leaves no zero byte, so a kept byte cannot be mistaken for a cleared one.
    for (int i = 0; i < 16; ++i) p[i] = static_cast<unsigned char>(i + 1);

    EXPECT_EQ(KxReAllocMem(p, 16, 16, KxMEMF_CLEAR), p) << "equal sizes return the block";

    p = static_cast<unsigned char *>(KxReAllocMem(p, 16, 32, KxMEMF_CLEAR));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], i + 1) << i;
    // Growing from 16 to 32 clears just the new half, bytes 16 to 31.
    EXPECT_TRUE(all_zero(p + 16, 16));

    // Marks the second half so that the shrink to 24 can be checked: bytes 16 to 23 must still
    // hold 0xEE although the clear flag is passed again.
    std::memset(p + 16, 0xEE, 16);
    p = static_cast<unsigned char *>(KxReAllocMem(p, 32, 24, KxMEMF_CLEAR));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], i + 1) << i;
    for (int i = 16; i < 24; ++i) EXPECT_EQ(p[i], 0xEE) << "shrinking never clears, " << i;
    KxFreeMem(p, 24);

    // A null block with an old size of 0 makes the call a plain allocation, and the clear flag
    // then covers all 40 bytes.
    auto *q = static_cast<unsigned char *>(KxReAllocMem(nullptr, 0, 40, KxMEMF_CLEAR));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(all_zero(q, 40));
    KxFreeMem(q, 40);
}

TEST(KxMemory, ReAllocGrowingFromBelowTheMinimumClearsFromTheRealBlockEnd) {
    // A 3-byte request owns 8 bytes; growing it to 16 must keep those 8.
    auto *p = static_cast<unsigned char *>(KxAllocMem(3, 0));
    std::memset(p, 0x55, 8);
    // The old size is passed as 3, yet clearing has to begin at 8: bytes 3 to 7 keep 0x55 and
    // bytes 8 to 15 become zero. Clearing from 3 would wipe bytes the caller was entitled to use.
    p = static_cast<unsigned char *>(KxReAllocMem(p, 3, 16, KxMEMF_CLEAR));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0x55) << i;
    EXPECT_TRUE(all_zero(p + 8, 8));
    KxFreeMem(p, 16);
}

TEST(KxMemory, BadSizesFailCleanlyAndAreReported) {
    ScratchDir dir;
    TestApp app;
    struct Case {
        long size;
        const char *text;
    };
    // The sizes cover a plain negative, the lowest int and the largest long, where adding anything
    // to the size would overflow. The expected numbers assume a 64-bit long.
    const Case cases[] = {
        {-1, "Cannot Allocate -1 bytes"},
        {INT_MIN, "Cannot Allocate -2147483648 bytes"},
        {LONG_MAX, "Cannot Allocate 9223372036854775807 bytes"},
        {1L << 50, "Cannot Allocate 1125899906842624 bytes"}, // within the cap, refused by the system
    };
    for (const Case &c : cases) {
        // The hook's record is shared between cases, so it is emptied first; otherwise the count
        // of one report per failure would not hold.
        hook_calls().clear();
        EXPECT_EQ(KxAllocMem(c.size, KxMEMF_CLEAR), nullptr) << c.size;
        ASSERT_EQ(hook_calls().size(), 1u) << c.size;
        EXPECT_EQ(hook_calls()[0].source, "");
        EXPECT_EQ(hook_calls()[0].line, 0);
        EXPECT_EQ(hook_calls()[0].text, c.text);
    }
    // The record still holds the last case of the loop, 1L << 50, which does not fit an int and
    // was reported with %ld. The small -8 below is reported with %d, so the format depends on the
    // value.
    EXPECT_EQ(hook_calls()[0].format, "Cannot Allocate %ld bytes");
    hook_calls().clear();
    EXPECT_EQ(KxAllocMem(-8, 0), nullptr);
    EXPECT_EQ(hook_calls().at(0).format, "Cannot Allocate %d bytes");

    std::string log = read_file("kxerror.log");
    EXPECT_NE(log.find("    kxmemory/"), std::string::npos) << log;
    EXPECT_NE(log.find(": Not Enough Memory -1\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": Not Enough Memory 1125899906842624\n"), std::string::npos) << log;

    // Resizing to a bad size fails silently and keeps the old block.
    hook_calls().clear();
    void *p = KxAllocMem(16, 0);
    // The result is not stored over p: on failure the old block still belongs to the caller and is
    // freed below with its old size of 16.
    EXPECT_EQ(KxReAllocMem(p, 16, -4, 0), nullptr);
    EXPECT_EQ(KxReAllocMem(p, 16, 1L << 50, 0), nullptr);
    EXPECT_TRUE(hook_calls().empty());
    KxFreeMem(p, 16);
}

TEST(KxMemory, FailureBeforeAnyHookWritesOnlyTheLog) {
    ScratchDir dir;
    // An application exists here but has no hook. The failed allocation must then stay off stderr,
    // unlike Kx_Error with no application at all, which does print there.
    TestApp app(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(KxAllocMem(-1, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(read_file("kxerror.log").find("Not Enough Memory -1"), std::string::npos);
}

// The log's heading comes once per process, before the first record; each
// record is time, module right-aligned in 12, "/", line right-aligned in 4.
TEST(KxLog, HeadingWithApplicationThenRecords) {
    ScratchDir dir;
    TestApp app(kxtest::recording_hook, "04.25.36");
    // Sets the position that the next log record or error report carries, so it has to come before
    // the call it belongs to.
    KxErrPos("kxoops", 7);
    EXPECT_EQ(Kx_WriteLog("first %d", 1), 1);
    KxErrPos("kxlists", 1234);
    EXPECT_EQ(Kx_WriteLog("second"), 1);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"Date:D 04.25.36:",
                                                     "T       kxoops/   7: first 1",
                                                     "T      kxlists/1234: second"}));
    EXPECT_EQ(read_file("kxerror.log").back(), '\n');
}

TEST(KxLog, HeadingWithoutApplication) {
    ScratchDir dir;
    // Without an application the heading ends after the date and its blank, with no text or colon
    // behind it.
    ASSERT_EQ(KxApplicationContext, nullptr);
    KxErrPos("kxmemory", 42);
    EXPECT_EQ(Kx_WriteLog("x"), 1);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"Date:D ", "T     kxmemory/  42: x"}));
}

TEST(KxLog, UnopenableLogIsSkippedAndHeadingWaitsForTheFirstWrittenRecord) {
    ScratchDir dir;
    TestApp app;
    ASSERT_EQ(mkdir("kxerror.log", 0700), 0); // a directory cannot be opened for appending
    // The return value says whether the record was written: 0 here, 1 once the directory is gone.
    EXPECT_EQ(Kx_WriteLog("lost"), 0);
    KxErrPos("kxoops", 3);
    // A log that cannot be opened must not swallow the report: the hook still gets it.
    Kx_Error("still reported");
    ASSERT_EQ(hook_calls().size(), 1u);
    ASSERT_EQ(rmdir("kxerror.log"), 0);
    EXPECT_EQ(Kx_WriteLog("kept"), 1);
    std::string log = read_file("kxerror.log");
    // The failed attempts must not use up the heading, so the first record that reaches the file
    // still has it in front.
    EXPECT_EQ(log.rfind("Date:", 0), 0u) << log;
    EXPECT_EQ(log.find("lost"), std::string::npos);
}

// What comes from outside (a stored object's name, a module name) never
// makes a second line or reaches a terminal as control bytes.
TEST(KxLog, OutsideBytesAreWrittenEscaped) {
    ScratchDir dir;
    TestApp app;
    // Printable UTF-8 passes unchanged, while control characters, DEL and bytes that form no valid
    // sequence become escapes. C2 9B is valid UTF-8 but encodes a control character, so it is
    // escaped as well. A backslash is doubled, which keeps a real one apart from the start of an
    // escape. The split literals stop the hex escape from taking in the letter e.
    const struct {
        const char *text, *logged;
    } cases[] = {
        {"name\n12:00:00       forged/   1: evil", "name\\n12:00:00       forged/   1: evil"},
        {"\x1b[31mred\r", "\\x1b[31mred\\r"},
        {"tab\there", "tab\\there"},
        {"Gr\xc3\xb6\xc3\x9f""e \xe2\x82\xac", "Gr\xc3\xb6\xc3\x9f""e \xe2\x82\xac"},
        {"bad \xff\xfe \xc3", "bad \\xff\\xfe \\xc3"},
        {"c1 \xc2\x9b overlong \xc0\xaf del \x7f", "c1 \\xc2\\x9b overlong \\xc0\\xaf del \\x7f"},
        {"back\\slash", "back\\\\slash"},
    };
    for (const auto &c : cases) {
        // The line break in the module name checks that this field is escaped too, not just the
        // message.
        KxErrPos("kx\nmod", 1);
        Kx_Error("%s", c.text);
    }
    std::vector<std::string> lines = log_lines();
    // One heading plus one line for each case; a line break let through raw would raise the count.
    ASSERT_EQ(lines.size(), 1 + std::size(cases)) << read_file("kxerror.log");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[i + 1], std::string("T      kx\\nmod/   1: ") + cases[i].logged);
    // The hook still gets the message as it was.
    EXPECT_EQ(hook_calls().at(1).text, cases[1].text);

    testing::internal::CaptureStderr();
    KxAppConsoleError("kxfile", 2, "%s", "\x1b]0;title\x07 two\nlines");
    // On the console the escape and bell bytes are written out as text, but line breaks stay real
    // so that a long message can still span lines.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\\x1b]0;title\\x07 two\nlines\nFile kxfile, Line 2\n");
}

// The log is opened without following a link and never blocks on a FIFO.
TEST(KxLog, OnlyARegularFileIsWritten) {
    ScratchDir dir;
    TestApp app;
    {
        std::ofstream("target.txt") << "keep";
    }
    ASSERT_EQ(symlink("target.txt", "kxerror.log"), 0);
    // The link points to a file that exists and could be appended to, so only the refusal to
    // follow links keeps its content at "keep".
    EXPECT_EQ(Kx_WriteLog("through the link"), 0);
    EXPECT_EQ(read_file("target.txt"), "keep");
    ASSERT_EQ(unlink("kxerror.log"), 0);
    ASSERT_EQ(mkfifo("kxerror.log", 0600), 0);
    // Nobody reads from this FIFO, so an ordinary open for writing would wait forever; the test
    // would hang instead of failing.
    EXPECT_EQ(Kx_WriteLog("into the fifo"), 0);
}

// A full log is moved aside: the newest records are kept, the two files stay
// near twice the cap, and a cap of 0 writes no log.
TEST(KxLog, FullLogIsMovedAsideKeepingTheNewest) {
    ScratchDir dir;
    TestApp app;
    setenv("KXERROR_LOG_LIMIT", "300", 1);
    KxErrPos("kxoops", 1);
    // A record here takes 38 bytes: 8 for the time, a blank, 12 and 4 for the fields, a slash, a
    // colon with a blank, 9 of text and the line end. Forty of them pass the cap of 300 several
    // times.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(Kx_WriteLog("record %02d", i), 1);
    std::string log = read_file("kxerror.log"), old = read_file("kxerror.log.old");
    // A file may pass the cap by less than one record, so 300 plus 40 bounds both files, and the
    // old one must have reached 300 before it was moved. Eight records make 304, for example.
    EXPECT_LT(log.size(), 300u + 40);
    EXPECT_GE(old.size(), 300u);
    EXPECT_LT(old.size(), 300u + 40);
    EXPECT_NE(log.find("record 39\n"), std::string::npos) << log;
    EXPECT_EQ(old.find("record 39"), std::string::npos);
    setenv("KXERROR_LOG_LIMIT", "0", 1);
    EXPECT_EQ(Kx_WriteLog("not written"), 0);
    // The environment belongs to the whole process, so the setting is taken back before other
    // tests write logs.
    unsetenv("KXERROR_LOG_LIMIT");
    EXPECT_EQ(read_file("kxerror.log"), log);
}

TEST(KxError, ReachesHookWithPositionAndLogUnchanged) {
    ScratchDir dir;
    TestApp app;
    KxErrPos("kxoops", 99);
    EXPECT_EQ(Kx_Error("100%% of %s at %d%%", "tags", 5), 0);
    ASSERT_EQ(hook_calls().size(), 1u);
    EXPECT_EQ(hook_calls()[0].source, "kxoops");
    EXPECT_EQ(hook_calls()[0].line, 99);
    // The text is formatted once and then handed over as an argument to "%s". Used as a format
    // again, the "% o" in "100% of" would be read as a conversion.
    EXPECT_EQ(hook_calls()[0].format, "%s") << "the message travels as data";
    EXPECT_EQ(hook_calls()[0].text, "100% of tags at 5%");
    EXPECT_NE(read_file("kxerror.log").find("      kxoops/  99: 100% of tags at 5%\n"),
              std::string::npos);
}

// A hook that reports an error of its own must not change the position that
// the outer report logs.
namespace {
int reporting_hook(const char *, int, const char *, ...) {
    // Overwrites the current position while the outer report is still under way, as an error
    // inside a hook would.
    KxErrPos("inner", 1);
    return 0;
}
} // namespace

TEST(KxError, HookReportingItselfKeepsTheOuterPosition) {
    ScratchDir dir;
    TestApp app(reporting_hook);
    KxErrPos("outer", 77);
    Kx_Error("boom");
    EXPECT_NE(read_file("kxerror.log").find("       outer/  77: boom\n"), std::string::npos);
}

TEST(KxError, WithoutHookGoesToTheRequester) {
    ScratchDir dir;
    // No application is created, so there is no hook to call and the message is expected on stderr
    // as well as in the log.
    testing::internal::CaptureStderr();
    KxErrPos("kxoops", 5);
    Kx_Error("no hook here");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no hook here"), std::string::npos) << err;
    EXPECT_NE(read_file("kxerror.log").find("no hook here"), std::string::npos);
}

TEST(KxError, OverlongTextsAreCutNotOverrun) {
    ScratchDir dir;
    TestApp app;
    std::string big(5000, 'x');
    std::string longname(300, 'm');
    KxErrPos(longname.c_str(), 1);
    Kx_Error("%s", big.c_str());
    ASSERT_EQ(hook_calls().size(), 1u);
    // One byte of the buffer is kept for the terminator, so the text is cut to one less than its
    // size. The module name has its own limit and is cut separately.
    EXPECT_EQ(hook_calls()[0].text, std::string(KxERROR_BUFSIZE - 1, 'x'));
    EXPECT_EQ(hook_calls()[0].source, std::string(KxERRPOS_MAXNAME, 'm'));
    EXPECT_EQ(Kx_WriteLog("%s", big.c_str()), 1);
    std::string log = read_file("kxerror.log");
    EXPECT_NE(log.find(": " + std::string(KxLOG_BUFSIZE - 1, 'x') + "\n"), std::string::npos);
    // No run of x may reach the full buffer size. This covers both records in the log, the one
    // from Kx_Error and the one written directly.
    EXPECT_EQ(log.find(std::string(KxLOG_BUFSIZE, 'x')), std::string::npos);
}

TEST(KxAppStr, BuiltInTextsServeBeforeDuringAndAfterTheTable) {
    EXPECT_STREQ(KxAppStr(KxSTR_CLASSNOTINSTALLED), "Class Not Installed");
    TestApp app;
    KxAppInitStrings(app.get());
    // The order must follow the numbering of the text constants. If a constant is added without a
    // text here, its slot is null and the comparison fails.
    const char *expected[KxSTR_COUNT] = {"Ok",
                                         "Cancel",
                                         "Not Enough Memory",
                                         "Conflicting ClassID",
                                         "Class Not Installed",
                                         "Cannot Install Extension",
                                         "Cannot Replace Class",
                                         "Error",
                                         "Warning",
                                         "Info",
                                         "Debug"};
    for (int i = 0; i < KxSTR_COUNT; ++i) EXPECT_STREQ(KxAppStr(i), expected[i]) << i;
    KxAppCloseStrings(app.get());
    EXPECT_STREQ(KxAppStr(KxSTR_DEBUG), "Debug");
    // A number outside the table gives an empty string and not null, so callers can print the
    // result without a check.
    EXPECT_STREQ(KxAppStr(-1), "");
    EXPECT_STREQ(KxAppStr(KxSTR_COUNT), "");
}
