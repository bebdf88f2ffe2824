// The file services: which failures are device errors, that the handler hears of each one once,
// and that the operation fails all the same with its errno.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/support/devices.h"
#include "tests/support/golden.h"
#include "tests/support/seams/file_faults.h"

namespace bt {
namespace {

using test::Temp_dir;

struct Call {
  unsigned devword;
  unsigned code;
  bool operator==(const Call&) const = default;
};
std::vector<Call> Calls;
int record(unsigned devword, unsigned code) {
  Calls.push_back({devword, code});
  return 1;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls.clear();
    set_crit_handler(record);
    set_fault(nullptr);
    std::signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    set_crit_handler(nullptr);
    set_fault(nullptr);
  }
  Temp_dir dir_;
};

const std::vector<Call> None;
Call File_call(unsigned code) { return {0, code}; }
Call Device_call(unsigned code) { return {Dev_not_disk, code}; }

TEST(DeviceErrorCode, ErrnoAndOperationGiveTheCode) {
  struct Case {
    int err;
    Fop op;
    Fkind kind;
    int code;
  };
  const Case cases[] = {
      {EROFS, Fop::create, Fkind::file, 0},
      {EROFS, Fop::remove, Fkind::file, 0},
      {ENOMEDIUM, Fop::open, Fkind::file, 2},
      {ENOTCONN, Fop::read, Fkind::file, 2},
      {ESHUTDOWN, Fop::write, Fkind::device, 2},
      {ENXIO, Fop::open, Fkind::device, 2},
      {ENXIO, Fop::open, Fkind::printer, 2},
      {ENODEV, Fop::open, Fkind::device, 2},
      {ENXIO, Fop::open, Fkind::file, -1},
      {ENODEV, Fop::open, Fkind::file, -1},
      {EBADMSG, Fop::read, Fkind::file, 4},
      {EUCLEAN, Fop::read, Fkind::file, 4},
      {EMEDIUMTYPE, Fop::open, Fkind::file, 7},
      {ENOSPC, Fop::write, Fkind::printer, 9},
      {ENOSPC, Fop::close, Fkind::printer, 9},
      {ENOSPC, Fop::write, Fkind::file, -1},
      {ENOSPC, Fop::write, Fkind::device, -1},
      {ENOSPC, Fop::create, Fkind::file, -1},
      {EIO, Fop::write, Fkind::file, 10},
      {EIO, Fop::flush, Fkind::file, 10},
      {EIO, Fop::close, Fkind::file, 10},
      {EIO, Fop::open, Fkind::printer, 10},
      {EIO, Fop::read, Fkind::printer, 10},
      {EPIPE, Fop::write, Fkind::printer, 10},
      {EPIPE, Fop::write, Fkind::device, 10},
      {EPIPE, Fop::open, Fkind::file, -1},
      {EIO, Fop::read, Fkind::file, 11},
      {EIO, Fop::read, Fkind::device, 11},
      {EIO, Fop::list, Fkind::file, 11},
      {EIO, Fop::open, Fkind::file, 12},
      {EIO, Fop::create, Fkind::file, 12},
      {EIO, Fop::remove, Fkind::file, 12},
      {EIO, Fop::rename, Fkind::file, 12},
      {EIO, Fop::stat, Fkind::file, 12},
      {ETIMEDOUT, Fop::read, Fkind::file, 12},
      {EREMOTEIO, Fop::write, Fkind::file, 12},
      {ECOMM, Fop::open, Fkind::file, 12},
      {EPROTO, Fop::read, Fkind::file, 12},
      {ESTALE, Fop::open, Fkind::file, 12},
      // Ordinary failures, as DOS had them: no prompt.
      {ENOENT, Fop::open, Fkind::file, -1},
      {EACCES, Fop::create, Fkind::file, -1},
      {EISDIR, Fop::rename, Fkind::file, -1},
      {EDQUOT, Fop::write, Fkind::file, -1},
      {EFBIG, Fop::write, Fkind::file, -1},
      {EEXIST, Fop::create, Fkind::file, -1},
      {EMFILE, Fop::open, Fkind::file, -1},
      {EAGAIN, Fop::write, Fkind::printer, -1},
      {EPERM, Fop::remove, Fkind::file, -1},
      {EBUSY, Fop::remove, Fkind::file, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(device_error_code(c.err, c.op, c.kind), c.code)
        << "errno " << c.err << " op " << static_cast<int>(c.op) << " kind " << static_cast<int>(c.kind);
}

// Every operation reports an injected EIO to the handler once, with its own code, and fails with
// EIO left in errno for the caller.
TEST_F(Files, EveryOperationHandsItsDeviceErrorToTheHandlerAndFails) {
  const std::string f = dir_.file("f", "abc");
  const std::string g = dir_.path + "/g";
  struct Case {
    Fop op;
    unsigned code;
    std::function<bool()> run;
  };
  File keep;
  const Case cases[] = {
      {Fop::open, 12,
       [&] {
         File x;
         return x.open(f, O_RDONLY);
       }},
      {Fop::create, 12,
       [&] {
         File x;
         return x.open(g, O_WRONLY | O_CREAT, 0666);
       }},
      {Fop::read, 11,
       [&] {
         File x;
         char b[4];
         return x.open(f, O_RDONLY) && x.read(b, 4) >= 0;
       }},
      {Fop::write, 10,
       [&] {
         File x;
         return x.open(f, O_WRONLY) && x.write_all("z", 1);
       }},
      {Fop::flush, 10,
       [&] {
         File x;
         return x.open(f, O_WRONLY) && x.sync();
       }},
      {Fop::close, 10,
       [&] {
         File x;
         return x.open(f, O_RDONLY) && x.close();
       }},
      {Fop::remove, 12, [&] { return fs_remove(f); }},
      {Fop::rename, 12, [&] { return fs_rename(f, g); }},
      {Fop::list, 11,
       [&] {
         std::vector<Dir_entry> v;
         return fs_list_dir(dir_.path, v);
       }},
      {Fop::stat, 12, [&] { return !fs_write_refused(f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    Calls.clear();
    set_fault([&](Fop op, const std::string&) { return op == c.op ? EIO : 0; });
    errno = 0;
    EXPECT_FALSE(c.run());
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(Calls, std::vector<Call>{File_call(c.code)});
  }
  set_fault(nullptr);
  EXPECT_EQ(test::read_bytes(f), "abc");  // no injected failure reached the file itself
  EXPECT_FALSE(test::exists(g));
}

TEST_F(Files, OrdinaryFailuresFailWithoutAPrompt) {
  File x;
  EXPECT_FALSE(x.open(dir_.path + "/missing", O_RDONLY));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(x.open(dir_.path, O_WRONLY));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(fs_remove(dir_.path + "/missing"));
  EXPECT_FALSE(fs_write_refused(dir_.path + "/missing"));
  std::vector<Dir_entry> v;
  EXPECT_FALSE(fs_list_dir(dir_.path + "/missing", v));
  EXPECT_EQ(Calls, None);
}

// The conversion reads through Byte_reader: a read fault in the middle of a file hands over the
// bytes read before it, then the end, every time after, with one prompt.
TEST_F(Files, ByteReaderEndsAtAReadFaultAfterTheBytesBeforeIt) {
  const std::string f = dir_.file("f", "0123456789");
  int reads = 0;
  set_fault([&](Fop op, const std::string&) { return op == Fop::read && ++reads == 2 ? EIO : 0; });
  Byte_reader r(4);
  ASSERT_TRUE(r.open(f));
  std::string got;
  for (int c; (c = r.getc()) != -1;) got += static_cast<char>(c);
  EXPECT_EQ(got, "0123");
  EXPECT_EQ(r.getc(), -1);
  EXPECT_EQ(r.getc(), -1);
  EXPECT_EQ(reads, 2);
  EXPECT_TRUE(r.close());
  EXPECT_EQ(Calls, std::vector<Call>{File_call(11)});
}

// Reading in blocks: what getc has buffered comes first, then reads of at most the buffer size
// straight into the caller's memory, and 0 at the end, every time after it.
TEST_F(Files, ByteReaderBlocksFollowTheBufferedBytesAndTheBufferSize) {
  const std::string f = dir_.file("f", "0123456789abcdefghij");
  Byte_reader r(8);
  ASSERT_TRUE(r.open(f));
  EXPECT_EQ(r.getc(), '0');  // buffers 01234567
  uint8_t out[32] = {};
  auto take = [&](size_t n) {
    const size_t got = r.read(out, n);
    return std::string(reinterpret_cast<const char*>(out), got);
  };
  EXPECT_EQ(take(3), "123");
  EXPECT_EQ(take(32), "4567");  // the rest of the buffer, no read
  EXPECT_EQ(r.bytes_read(), 8u);
  EXPECT_EQ(take(32), "89abcdef");  // one read of the buffer size
  EXPECT_EQ(take(5), "ghij");
  EXPECT_EQ(take(32), "");
  EXPECT_EQ(r.getc(), -1);
  EXPECT_EQ(take(32), "");
  EXPECT_EQ(r.bytes_read(), 20u);
  EXPECT_TRUE(r.close());
  EXPECT_TRUE(Calls.empty());
}

TEST_F(Files, ReadingAFailingDeviceIsAReadFault) {
  // Reading the process's own memory at address 0, which is never mapped, fails with EIO.
  Byte_reader r;
  ASSERT_TRUE(r.open("/proc/self/mem"));
  EXPECT_EQ(r.getc(), -1);
  r.close();
  EXPECT_EQ(Calls, std::vector<Call>{File_call(11)});
}

TEST_F(Files, PrinterFifoWithoutReaderIsNotReady) {
  const std::string fifo = dir_.path + "/lp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  File lp;
  EXPECT_FALSE(lp.open(fifo, O_WRONLY | O_NONBLOCK, 0, Fkind::printer));
  EXPECT_EQ(errno, ENXIO);
  EXPECT_EQ(Calls, std::vector<Call>{Device_call(2)});
}

TEST_F(Files, PrinterWhoseReaderGoesAwayNeedsChecking) {
  const std::string fifo = dir_.path + "/lp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  File lp;
  ASSERT_TRUE(lp.open(fifo, O_WRONLY | O_NONBLOCK, 0, Fkind::printer));
  EXPECT_EQ(lp.write_some("page", 4), 4);
  ::close(reader);
  EXPECT_EQ(lp.write_some("page", 4), -1);
  EXPECT_EQ(errno, EPIPE);
  EXPECT_FALSE(lp.write_all("page", 4));
  EXPECT_EQ(Calls, (std::vector<Call>{Device_call(10), Device_call(10)}));
}

TEST_F(Files, FullDeviceIsOutOfPaperOnlyForAPrinter) {
  File dev;
  ASSERT_TRUE(dev.open("/dev/full", O_WRONLY));
  EXPECT_EQ(dev.kind(), Fkind::device);
  EXPECT_FALSE(dev.write_all("x", 1));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(Calls, None);

  File lp;
  ASSERT_TRUE(lp.open("/dev/full", O_WRONLY, 0, Fkind::printer));
  EXPECT_FALSE(lp.write_all("x", 1));
  EXPECT_EQ(Calls, std::vector<Call>{Device_call(9)});
}

TEST_F(Files, DeviceWithoutDriverIsNotReady) {
  // A character device number that no driver serves: opening it fails with ENODEV or ENXIO.
  const std::string node = dir_.path + "/nodev";
  if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(10, 236)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  File d;
  if (d.open(node, O_RDONLY | O_NONBLOCK)) GTEST_SKIP() << "device 10,236 is served on this machine";
  if (errno == EACCES || errno == EPERM) GTEST_SKIP() << "device nodes are not allowed here (nodev)";
  EXPECT_TRUE(errno == ENODEV || errno == ENXIO) << std::strerror(errno);
  EXPECT_EQ(Calls, std::vector<Call>{Device_call(2)});
}

TEST_F(Files, ReadOnlyFileSystemIsWriteProtected) {
  test::Tmpfs_mount m("size=64k");
  if (!m.ok) GTEST_SKIP() << m.why;
  test::write_bytes(m.path + "/old", "kept");
  if (!m.remount_ro()) GTEST_SKIP() << m.why;

  File f;
  EXPECT_FALSE(f.open(m.path + "/new", O_WRONLY | O_CREAT | O_EXCL, 0666));
  EXPECT_EQ(errno, EROFS);
  EXPECT_FALSE(fs_remove(m.path + "/old"));
  // Its mode lets the owner write: the file system refuses, when the save creates its file.
  EXPECT_FALSE(fs_write_refused(m.path + "/old"));
  EXPECT_EQ(Calls, (std::vector<Call>{File_call(0), File_call(0)}));
  Byte_reader r;  // reading is still fine
  ASSERT_TRUE(r.open(m.path + "/old"));
  EXPECT_EQ(r.getc(), 'k');
}

TEST_F(Files, FullDiskIsAnOrdinaryShortWrite) {
  test::Tmpfs_mount m("size=8k");
  if (!m.ok) GTEST_SKIP() << m.why;
  File f;
  ASSERT_TRUE(f.open(m.path + "/big", O_WRONLY | O_CREAT | O_EXCL, 0666));
  const std::string block(64 * 1024, 'x');
  EXPECT_FALSE(f.write_all(block.data(), block.size()));
  EXPECT_EQ(errno, ENOSPC);
  f.close();
  EXPECT_EQ(Calls, None);
}

TEST_F(Files, DirectoryWithoutWritePermissionRefusesWithoutAPrompt) {
  const std::string ro = dir_.path + "/ro";
  ASSERT_EQ(::mkdir(ro.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir_.path.c_str(), 0755), 0);
  test::write_bytes(dir_.path + "/mine", "x");
  ASSERT_EQ(::chmod((dir_.path + "/mine").c_str(), 0444), 0);
  test::As_ordinary_user user;
  if (::geteuid() == 0) GTEST_SKIP() << "cannot act as an ordinary user; root overrides permissions";
  File f;
  EXPECT_FALSE(f.open(ro + "/new", O_WRONLY | O_CREAT | O_EXCL, 0666));
  EXPECT_EQ(errno, EACCES);
  EXPECT_TRUE(fs_write_refused(dir_.path + "/mine"));
  EXPECT_EQ(Calls, None);
}

// Read-only means read-only: the mode's write bit for the user decides, as ls -l shows it, and
// root too leaves a file without any write bit alone.
TEST_F(Files, WriteRefusedFollowsTheModeAlsoForRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of other owners need root to set up";
  constexpr uid_t Nobody = 65534;
  constexpr gid_t Nogroup = 65534, Foreign = 54321;  // no user of the test is in Foreign
  struct Case {
    mode_t mode;
    uid_t owner;
    gid_t group;
    bool as_root_refused, as_nobody_refused;
  };
  const Case cases[] = {
      {0444, 0, 0, true, true},
      {0644, 0, 0, false, true},
      {0000, 0, 0, true, true},
      {0004, 0, 0, true, true},
      {0002, 0, Foreign, false, false},  // only others may write
      {0444, Nobody, Nogroup, true, true},
      {0644, Nobody, Nogroup, false, false},
      {0466, Nobody, Nogroup, false, true},  // the owner's bits apply to the owner
      {0464, 0, Nogroup, false, false},      // the group's to a member
      {0446, 0, Nogroup, false, true},       // even when others may write
      {0664, 0, Foreign, false, true},       // a group nobody is not in
  };
  ASSERT_EQ(::chmod(dir_.path.c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode << " " << std::dec << c.owner << ":" << c.group);
    const std::string f = dir_.path + "/f";
    test::write_bytes(f, "x");
    ASSERT_EQ(::chown(f.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(f.c_str(), c.mode), 0);
    EXPECT_EQ(fs_write_refused(f), c.as_root_refused);
    {
      test::As_ordinary_user user;
      ASSERT_TRUE(user.switched);
      EXPECT_EQ(fs_write_refused(f), c.as_nobody_refused);
    }
    ASSERT_EQ(::unlink(f.c_str()), 0);
  }
  EXPECT_FALSE(fs_write_refused(dir_.path + "/none")) << "a file that is not there may be created";
  EXPECT_EQ(Calls, None);
}

}  // namespace
}  // namespace bt
