// Output files: what each kind of destination becomes, temporaries, failures, interrupts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <utility>

#include "host/capture/output_file.h"
#include "host/capture/wav_sink.h"
#include "host/launch/card_warning.h"
#include "host/launch/module_signature.h"
#include "host/launch/values.h"
#include "host/process/host_console.h"

namespace {

namespace fs = std::filesystem;

// Gives a test an empty folder of its own and removes it afterwards. The members are public, so
// the table rows' lambdas can call Path through a reference to the fixture.
class OutputFileTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Of this process: two builds' suites may run at once.
    dir_ = fs::path(::testing::TempDir()) /
           ("output_file_" + std::to_string(getpid()) + "_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Process numbers come round again, so a folder of an earlier run that broke off may have this
    // very name; its files would show up in Names.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Every name in the folder (and below), hidden ones too.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    // A std::function and not auto, because the lambda calls itself through the captured name.
    std::function<void(const fs::path&)> walk = [&](const fs::path& dir) {
      for (const auto& e : fs::directory_iterator(dir)) {
        names.insert(e.path().lexically_relative(dir_).string());
        // Links are names of their own, never followed.
        if (!e.is_symlink() && e.is_directory()) walk(e.path());
      }
    };
    walk(dir_);
    return names;
  }
  fs::path dir_;
};

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike here. On a FIFO the call waits for a writer and returns when the write end is closed,
// which is why the tests run it in a thread.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The stream is a temporary and closes at the end of its statement, so the text is in the file
// before the mode changes. The chmod is needed because the umask trims the mode of a newly created
// file.
void Put(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}
// stat follows links, so for a link this is the mode of its target. The mask drops the file type
// and keeps the permission bits; if stat fails, the zeroed structure gives 0.
mode_t Mode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Writing through a link must replace the file at the link's end and leave the link as it was.
// That holds for a chain of links, and a dangling link gets its missing target created.
TEST_F(OutputFileTest, FilesAndLinksAreReplacedWholeWhereTheyLie) {
  struct Case {
    const char* name;
    std::function<void(OutputFileTest&)> make;  // builds the folder before the write
    const char* path;                           // written
    const char* lands;                          // where the bytes must appear
    mode_t mode;                                // 0: what the umask leaves of 0666
    std::set<std::string> names;                // the folder afterwards
  };
  const Case cases[] = {
      {"nothing there", [](OutputFileTest&) {}, "a.bin", "a.bin", 0, {"a.bin"}},
      {"a file, with its permissions",
       [](OutputFileTest& t) { Put(t.Path("a.bin"), "old", 0604); },
       "a.bin",
       "a.bin",
       0604,
       {"a.bin"}},
      {"a link to a file in another folder",
       [](OutputFileTest& t) {
         fs::create_directories(t.Path("d"));
         Put(t.Path("d/real.bin"), "old", 0640);
         fs::create_symlink("d/real.bin", t.Path("a.bin"));
       },
       "a.bin",
       "d/real.bin",
       0640,
       {"a.bin", "d", "d/real.bin"}},
      {"a chain of relative links",
       [](OutputFileTest& t) {
         fs::create_directories(t.Path("d/e"));
         Put(t.Path("d/real.bin"), "old", 0600);
         // A relative target counts from the folder the link lies in: a.bin leads to d/e/l2, and
         // ../real.bin from d/e is d/real.bin.
         fs::create_symlink("../real.bin", t.Path("d/e/l2"));
         fs::create_symlink("d/e/l2", t.Path("a.bin"));
       },
       "a.bin",
       "d/real.bin",
       0600,
       {"a.bin", "d", "d/e", "d/e/l2", "d/real.bin"}},
      {"a dangling link",
       [](OutputFileTest& t) { fs::create_symlink("new.bin", t.Path("a.bin")); },
       "a.bin",
       "new.bin",
       0,
       {"a.bin", "new.bin"}},
  };
  // umask can only be read by setting it, so it is set to 0 and put back at once. With a umask of
  // 022 the result is 0644.
  const mode_t umask_mode = [] {
    mode_t m = umask(0);
    umask(m);
    return 0666 & ~m;
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework sets the fixture up once for the whole test, so the loop clears the folder
    // itself; otherwise one row's files would be in the next row's Names.
    TearDown();
    SetUp();
    c.make(*this);
    host::OutputFile out;
    ASSERT_TRUE(out.Open(Path(c.path))) << out.error();
    EXPECT_TRUE(out.seekable());
    // Write appends and WriteAt overwrites in place: "new " and "bytes" make "new bytes", and
    // three bytes at offset 0 turn it into "NEW bytes".
    ASSERT_TRUE(out.Write("new ", 4));
    ASSERT_TRUE(out.Write("bytes", 5));
    ASSERT_TRUE(out.WriteAt(0, "NEW", 3));
    // Until the commit the old content (or nothing) stays under the name.
    EXPECT_NE(Read(Path(c.lands)), "NEW bytes");
    ASSERT_TRUE(out.Commit()) << out.error();
    EXPECT_EQ(Read(Path(c.lands)), "NEW bytes");
    EXPECT_EQ(Mode(Path(c.lands)), c.mode ? c.mode : umask_mode);
    // The exact set of names also shows that no temporary is left beside the target.
    EXPECT_EQ(Names(), c.names);
    // Made a std::string so that the texts are compared and not two pointers.
    if (std::string(c.path) != c.lands) {
      EXPECT_TRUE(fs::is_symlink(Path(c.path)));
    }
  }
}

TEST_F(OutputFileTest, WhatIsNotAFileOrALinkIsRefusedAndLeftAlone) {
  fs::create_directories(Path("folder"));
  // The two links point at each other, so following them never reaches a file.
  fs::create_symlink("loop2", Path("loop1"));
  fs::create_symlink("loop1", Path("loop2"));
  for (const char* name : {"folder", "loop1", "missing/x.bin"}) {
    SCOPED_TRACE(name);
    host::OutputFile out;
    EXPECT_FALSE(out.Open(Path(name)));
    // The message holds the path as the caller gave it, and the next line keeps it to a single
    // line of text.
    EXPECT_NE(out.error().find(Path(name)), std::string::npos) << out.error();
    EXPECT_EQ(out.error().find('\n'), std::string::npos);
  }
  EXPECT_EQ(Names(), (std::set<std::string>{"folder", "loop1", "loop2"}));
}

TEST_F(OutputFileTest, AbandonedOrDestroyedBeforeTheCommitLeavesTheOldFile) {
  Put(Path("a.bin"), "old");
  {
    host::OutputFile out;
    ASSERT_TRUE(out.Open(Path("a.bin")));
    out.Write("new", 3);
    // An output is listed under its target's name, not its temporary's, from Open until it is
    // abandoned.
    EXPECT_EQ(host::UnfinishedOutputs(), std::vector<std::string>{Path("a.bin")});
    out.Abandon();
    EXPECT_TRUE(host::UnfinishedOutputs().empty());
  }
  {
    // No call to Abandon this time: leaving the block destroys the object, and the destructor
    // alone has to drop the temporary.
    host::OutputFile out;
    ASSERT_TRUE(out.Open(Path("a.bin")));
    out.Write("new", 3);
  }
  EXPECT_EQ(Read(Path("a.bin")), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"a.bin"});
}

TEST_F(OutputFileTest, TemporariesAreNewHiddenNamesBesideTheTarget) {
  std::set<std::string> temporaries;
  // All five stay open on the same target together, so a temporary name built from the target
  // alone would collide.
  std::vector<host::OutputFile> outs(5);
  for (host::OutputFile& out : outs) {
    ASSERT_TRUE(out.Open(Path("a.bin"), ".mp4"));
    const std::string name = fs::path(out.temporary_path()).filename().string();
    EXPECT_TRUE(name.starts_with(".a.bin.")) << name;
    EXPECT_TRUE(name.ends_with(".mp4")) << name;
    EXPECT_EQ(fs::path(out.temporary_path()).parent_path(), dir_);
    temporaries.insert(name);
  }
  EXPECT_EQ(temporaries.size(), outs.size());
  // What an interrupt caught twice does: every temporary goes at once.
  host::RemoveAllTemporariesNow();
  // The outputs are still open at this point, so it was the call above and not their destructors
  // that emptied the folder.
  EXPECT_TRUE(Names().empty());
}

TEST_F(OutputFileTest, DevicesAndFifosAreWrittenInPlaceAndTheirErrorsReported) {
  // A link to the null device: written through, left as it is.
  fs::create_symlink("/dev/null", Path("null"));
  {
    host::OutputFile out;
    ASSERT_TRUE(out.Open(Path("null"))) << out.error();
    EXPECT_FALSE(out.seekable());
    EXPECT_TRUE(out.Write("x", 1));
    EXPECT_TRUE(out.Commit());
  }
  // is_symlink looks at the link itself and is_character_file at what it leads to. Together they
  // show that neither the link nor its device was replaced by a plain file.
  EXPECT_TRUE(fs::is_symlink(Path("null")));
  EXPECT_TRUE(fs::is_character_file(Path("null")));

  fs::create_symlink("/dev/full", Path("full"));
  {
    host::OutputFile out;
    ASSERT_TRUE(out.Open(Path("full"))) << out.error();
    // /dev/full fails each write with "no space left". The error has to come from Write itself,
    // and the Commit that follows must not report success.
    EXPECT_FALSE(out.Write("x", 1));
    EXPECT_EQ(out.error(), "cannot write " + Path("full") + ": No space left on device");
    EXPECT_FALSE(out.Commit());
  }
  EXPECT_TRUE(fs::is_character_file(Path("full")));

  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  std::string got;
  // A FIFO needs a reader at its other end, so the thread starts before the output is opened. The
  // reader finishes once the write end is closed; the output therefore lives in a block that ends
  // before the join.
  std::thread reader([&] { got = Read(Path("fifo")); });
  {
    host::OutputFile out;
    ASSERT_TRUE(out.Open(Path("fifo"))) << out.error();
    EXPECT_FALSE(out.seekable());
    EXPECT_TRUE(out.Write("through the pipe", 16));
    // A pipe cannot go back to an earlier byte, so this is refused. The refusal does not spoil the
    // output: the Commit still succeeds and the text arrives unchanged.
    EXPECT_FALSE(out.WriteAt(0, "T", 1));
    EXPECT_TRUE(out.Commit());
  }
  reader.join();
  EXPECT_EQ(got, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));
  EXPECT_EQ(Names(), (std::set<std::string>{"null", "full", "fifo"}));
}

// A name for one of the process's descriptors (/dev/stdout, /dev/fd/N) is that descriptor:
// a pipe gets the bytes, a file opened for appending keeps what it held, nothing is replaced.
TEST_F(OutputFileTest, NamesOfOpenDescriptorsAreWrittenInPlace) {
  Put(Path("log.txt"), "earlier\n");
  struct stat before {};
  ASSERT_EQ(stat(Path("log.txt").c_str(), &before), 0);
  // With O_APPEND the bytes go to the end of the file whatever the offset, so "earlier" must
  // survive the write.
  const int log = open(Path("log.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  const int read_only = open(Path("log.txt").c_str(), O_RDONLY | O_CLOEXEC);
  for (const auto& [name, fd] : {std::pair{"/dev/fd/", log}, {"/proc/self/fd/", pipe_ends[1]}}) {
    SCOPED_TRACE(name);
    host::OutputFile out;
    ASSERT_TRUE(out.Open(name + std::to_string(fd))) << out.error();
    // The log is a regular file, yet reached through its descriptor it counts as not seekable,
    // like the pipe.
    EXPECT_FALSE(out.seekable());
    EXPECT_TRUE(out.Write("new\n", 4));
    EXPECT_TRUE(out.Commit()) << out.error();
  }
  EXPECT_EQ(Read(Path("log.txt")), "earlier\nnew\n");
  struct stat after {};
  ASSERT_EQ(stat(Path("log.txt").c_str(), &after), 0);
  // The same inode means the file was written in place; a new file renamed over the old one would
  // have another number.
  EXPECT_EQ(after.st_ino, before.st_ino);
  char got[8] = {};
  // One read takes what the pipe holds. Reading to the end would hang, as the test itself still
  // has the write end open. The zeroed buffer is longer than the four bytes, so the text is
  // terminated.
  EXPECT_EQ(read(pipe_ends[0], got, sizeof got), 4);
  EXPECT_EQ(std::string(got), "new\n");
  {
    host::OutputFile out;
    // The file could be opened for writing by its path, but the name stands for this descriptor,
    // and that one is read-only.
    EXPECT_FALSE(out.Open("/dev/fd/" + std::to_string(read_only)));
    EXPECT_EQ(out.error(), "cannot write /dev/fd/" + std::to_string(read_only) + ": descriptor " +
                               std::to_string(read_only) + " is open only for reading");
  }
  for (int fd : {log, pipe_ends[0], pipe_ends[1], read_only}) close(fd);
  EXPECT_EQ(Names(), std::set<std::string>{"log.txt"});
}

// The limit is 1000 bytes and the pieces are 400 each. Two make 800; the third would reach 1200
// and is refused whole, not cut to the 200 that fit. The sink then stays failed, so the last 100
// are not taken either, though 900 would be within the limit.
TEST_F(OutputFileTest, WavStopsAtTheFormatsLimitAndLeavesNothing) {
  Put(Path("x.wav"), "earlier");
  host::WavSink wav(Path("x.wav"), 1000);
  std::vector<uint8_t> data(400, 0x80);
  for (int i = 0; i < 3; ++i) wav.Play(data.data(), data.size(), 8000.0, 1, 0);
  // A piece that would still fit is not taken after the failure.
  wav.Play(data.data(), 100, 8000.0, 1, 0);
  EXPECT_FALSE(wav.ok());
  EXPECT_EQ(wav.error(),
            "cannot write " + Path("x.wav") + ": a WAV file holds at most 1000 bytes of sound");
  EXPECT_EQ(wav.data_bytes(), 800u);
  EXPECT_FALSE(wav.Close());
  EXPECT_EQ(Read(Path("x.wav")), "earlier");
  EXPECT_EQ(Names(), std::set<std::string>{"x.wav"});
}

// In a file the header's lengths can be filled in at the end, but a FIFO cannot go back. Both
// length fields, at offsets 4 and 40, therefore hold 0xFFFFFFFF, and the 10 bytes of sound follow
// the 44-byte header.
TEST_F(OutputFileTest, AWavStreamLeavesItsLengthOpen) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = Read(Path("fifo")); });
  {
    host::WavSink wav(Path("fifo"));
    ASSERT_TRUE(wav.ok()) << wav.error();
    std::vector<uint8_t> data(10, 0x80);
    wav.Play(data.data(), data.size(), 16000.0, 2, 0);
    EXPECT_TRUE(wav.Close()) << wav.error();
  }
  reader.join();
  ASSERT_EQ(got.size(), 44u + 10u);
  EXPECT_EQ(got.substr(0, 4), "RIFF");
  EXPECT_EQ(got.substr(4, 4), std::string(4, '\xFF'));
  // The length is given because the second byte is zero, which would end a plain C string. The two
  // bytes are the channel count, 2, low byte first.
  EXPECT_EQ(got.substr(22, 2), std::string("\x02\x00", 2));  // the format, known first
  EXPECT_EQ(got.substr(40, 4), std::string(4, '\xFF'));
}

// A control byte shows as a caret and the byte with bit 0x40 flipped: 0x1B becomes ^[ and 0x7F
// becomes ^?. Bytes from 0x80 up pass unchanged.
TEST(ConsoleEcho, ControlBytesShowAsATerminalShowsThem) {
  EXPECT_EQ(host::VisibleControls("plain text 7"), "plain text 7");
  EXPECT_EQ(host::VisibleControls("a\x1b[2Jb"), "a^[[2Jb");
  // The text starts with a zero byte, so its length has to be given or the string would be empty.
  EXPECT_EQ(host::VisibleControls(std::string("\x00\x01\x7f\x1f", 4)), "^@^A^?^_");
  EXPECT_EQ(host::VisibleControls("\xe9t\xe9"), "\xe9t\xe9");  // not control bytes
}

TEST(CardWarning, OnlySettingsTheProgramNeverProgramsAreWarnedOf) {
  struct Case {
    uint8_t irq, dma;
    const char* says;  // empty: no warning
  };
  const Case cases[] = {
      {7, 1, ""},
      {2, 1, ""},
      {5, 1, ""},
      {7, 0, "DMA channel 0 (D0), but the program sends its sound on channel 1 only"},
      {7, 3, "DMA channel 3 (D3)"},
      {9, 1, "interrupt line 9 (I9), but the program hooks lines 2, 3, 5 and 7 only"},
      {10, 1, "interrupt line 10 (I10)"},
      {10, 3, "and hooks interrupt lines 2, 3, 5 and 7 only (the card is on I10)"},
  };
  EXPECT_EQ(host::UndrivableCardWarning(std::nullopt), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.irq) + " " + std::to_string(c.dma));
    std::string w = host::UndrivableCardWarning(pc::BlasterSettings{0x220, c.irq, c.dma, 4});
    if (*c.says == 0) {
      EXPECT_EQ(w, "");
    } else {
      EXPECT_TRUE(w.starts_with("warning: the card is set to ")) << w;
      EXPECT_NE(w.find(c.says), std::string::npos) << w;
      EXPECT_NE(w.find("the music stops"), std::string::npos) << w;
      EXPECT_EQ(w.find('\n'), std::string::npos);
    }
  }
}

// A warning is due when the card is one the program can drive and the answered line differs from
// the card's. With no card there is nothing to compare, so the result is empty.
TEST(CardWarning, AnInterruptAnswerOtherThanTheCardsLineIsWarned) {
  struct Case {
    uint8_t irq, dma;
    int answered;
    bool warned;
  };
  const Case cases[] = {
      {7, 1, 7, false},
      {5, 1, 5, false},
      {7, 1, 5, true},
      {5, 1, 2, true},
      // A card the program cannot drive has its own warning already.
      {10, 1, 7, false},
      {7, 3, 5, false},
  };
  EXPECT_EQ(host::AnsweredIrqWarning(std::nullopt, 5), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.irq) + " " + std::to_string(c.answered));
    std::string w =
        host::AnsweredIrqWarning(pc::BlasterSettings{0x220, c.irq, c.dma, 4}, c.answered);
    EXPECT_EQ(!w.empty(), c.warned) << w;
    if (c.warned) {
      EXPECT_NE(w.find("answered is " + std::to_string(c.answered)), std::string::npos) << w;
      EXPECT_NE(w.find("(I" + std::to_string(c.irq) + ")"), std::string::npos) << w;
    }
  }
}

// The tag is the four bytes at offset 1080, so 1084 bytes is the smallest file that holds it
// whole. Tags with a channel count are judged by the number: 4CHN is not reported, 6CHN and 10CH
// are. In x2CH the first character is no digit, so it is no count.
TEST_F(OutputFileTest, ModulesOfMoreThanFourChannelsAreToldByTheirSignature) {
  struct Case {
    const char* tag;
    bool many;
  };
  const Case cases[] = {{"M.K.", false}, {"M!K!", false}, {"FLT4", false}, {"4CHN", false},
                        {"6CHN", true},  {"8CHN", true},  {"10CH", true},  {"32CH", true},
                        {"CD81", true},  {"OKTA", true},  {"FLT8", true},  {"x2CH", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    std::string module(1084, '\0');
    module.replace(1080, 4, c.tag);
    Put(Path("m.mod"), module);
    auto signature = host::ManyChannelSignature(Path("m.mod"));
    EXPECT_EQ(signature.has_value(), c.many);
    if (signature) {
      EXPECT_EQ(*signature, c.tag);
    }
  }
  // At 1082 bytes the file ends in the middle of the tag, and half a tag must give no signature.
  Put(Path("short.mod"), std::string(1082, 'C'));
  EXPECT_FALSE(host::ManyChannelSignature(Path("short.mod")).has_value());
}

}  // namespace
