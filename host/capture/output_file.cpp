#include "host/capture/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <utility>

#include "host/process/interrupt.h"

namespace host {

namespace {

// Temporaries a signal handler may have to remove: plain C in fixed slots, so the handler
// needs neither locks nor allocation. Each holds its folder open, as its file was made there.
struct Temporary {
  int folder;  // AT_FDCWD, or a descriptor of the slot's own
  char* leaf;  // the name in the folder
  char* path;  // the name as the messages and the callers know it
};
constexpr size_t kSlots = 64;
std::array<std::atomic<Temporary*>, kSlots> g_temporaries{};

void Free(Temporary* t) {
  if (t->folder >= 0) close(t->folder);
  std::free(t->leaf);
  std::free(t->path);
  delete t;
}

void Register(int folder, const std::string& leaf, const std::string& path) {
  SetInterruptCleanup(RemoveAllTemporariesNow);
  auto* t = new (std::nothrow) Temporary{AT_FDCWD, strdup(leaf.c_str()), strdup(path.c_str())};
  if (!t) return;
  if (folder >= 0) t->folder = fcntl(folder, F_DUPFD_CLOEXEC, 3);
  if (!t->leaf || !t->path || (folder >= 0 && t->folder < 0)) return Free(t);
  for (auto& slot : g_temporaries) {
    Temporary* empty = nullptr;
    if (slot.compare_exchange_strong(empty, t)) return;
  }
  // More at once than any run makes: the owner still removes it.
  Free(t);
}

// Takes the temporary off the registry; true when it was there, its file removed if `remove`.
bool Unregister(const std::string& path, bool remove) {
  for (auto& slot : g_temporaries) {
    Temporary* t = slot.load();
    if (t && path == t->path && slot.compare_exchange_strong(t, nullptr)) {
      if (remove) unlinkat(t->folder, t->leaf, 0);
      Free(t);
      return true;
    }
  }
  return false;
}

// Outputs opened and not yet complete, for the message after an interrupt.
std::vector<const OutputFile*>& Unfinished() {
  static std::vector<const OutputFile*> files;
  return files;
}

void Unlist(const OutputFile* file) {
  auto& files = Unfinished();
  files.erase(std::remove(files.begin(), files.end(), file), files.end());
}

std::string Reason(int err) {
  return err ? std::strerror(err) : "unknown error";
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A descriptor closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// The folder as written ("." when none is named).
std::string FolderOf(const std::string& path) {
  return path.empty() ? "." : path;
}

std::string Join(const std::string& folder, const std::string& leaf) {
  if (folder.empty()) return leaf;
  return folder == "/" ? "/" + leaf : folder + "/" + leaf;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The proc file system's links may stand for an open file (/proc/self/fd/1, a pipe's) rather
// than name one; only the kernel can follow them. None of its folders is open to all.
constexpr long kProcFileSystem = 0x9fa0;
bool InProc(int folder) {
  struct statfs fs {};
  return fstatfs(folder, &fs) == 0 && static_cast<long>(fs.f_type) == kProcFileSystem;
}

// The text of the link open as `link` (an O_PATH descriptor of the link itself). Its size
// may be told short (the proc file system's links): a text that fills the buffer is cut.
bool ReadLink(int link, off_t size, std::string* text) {
  std::vector<char> buffer(
      std::max<size_t>(static_cast<size_t>(std::max<off_t>(size, 0)), PATH_MAX) + 1);
  const ssize_t n = readlinkat(link, "", buffer.data(), buffer.size());
  if (n < 0) return false;
  if (static_cast<size_t>(n) == buffer.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  text->assign(buffer.data(), static_cast<size_t>(n));
  return true;
}

// A link in a folder that anyone may write to and whose sticky bit keeps each entry its
// owner's (as /tmp) could have been planted by anyone: it is followed only when it is the
// user's own or the folder owner's. The kernel has the same rule, but only where the
// machine turns it on. The folder is the one held open, where the link was found.
bool MayFollow(int folder, uid_t link_owner) {
  struct stat f {};
  if (fstat(folder, &f) != 0) return false;
  const bool shared = (f.st_mode & S_ISVTX) && (f.st_mode & S_IWOTH);
  return !shared || link_owner == geteuid() || link_owner == f.st_uid;
}

// Creates an empty file of a new name in the folder held as `folder` (shown as
// `folder_path`), ".NAME.XXXXXX" followed by `suffix` (NAME cut short where the whole would
// not fit), exclusively and never through a link; it goes to the registry of temporaries
// that an interrupt removes. Returns the open descriptor (-1 with *error).
int CreateTemporary(int folder, const std::string& folder_path, const std::string& name,
                    const std::string& suffix, std::string* path, std::string* leaf_made,
                    std::string* error) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(getpid())};
  constexpr size_t kRandom = 6;
  const std::string shown = FolderOf(folder_path);
  // The name is cut so that the temporary's fits in a folder entry however long the
  // destination's is (whole characters of UTF-8); the random letters keep it apart.
  const long most = folder >= 0 ? fpathconf(folder, _PC_NAME_MAX) : pathconf(".", _PC_NAME_MAX);
  const size_t longest = most > 0 ? static_cast<size_t>(most) : NAME_MAX;
  const size_t fixed = 2 + kRandom + suffix.size();  // the dots, the letters, the suffix
  std::string leaf = name;
  if (fixed + leaf.size() > longest && fixed < longest) {
    size_t keep = longest - fixed;
    while (keep > 0 && (static_cast<unsigned char>(leaf[keep]) & 0xC0) == 0x80) --keep;
    leaf.resize(keep);
  }
  const std::string base = "." + leaf + ".";
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    std::string candidate = base;
    for (size_t i = 0; i < kRandom; ++i) candidate += kLetters[random() % (sizeof kLetters - 1)];
    candidate += suffix;
    // Exclusive: neither an existing file nor a link planted under the name is used.
    const int fd =
        openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *path = shown;
      *path += '/';
      *path += candidate;
      *leaf_made = candidate;
      Register(folder, candidate, *path);
      return fd;
    }
    err = errno;
  }
  *error = "cannot create a temporary file in " + shown + ": " + Reason(err);
  return -1;
}

}  // namespace

// Where a walk of the path led: the folder that holds its final name, held open, and what is
// there under that name.
struct OutputFile::Place {
  Fd folder;
  std::string folder_path;  // as walked, links resolved ("" for the current folder)
  std::string leaf;         // the final name; empty where the path ends in a folder itself
  Fd object;                // an O_PATH descriptor of what is there; none when nothing is
  struct stat st {};
  bool links = false;  // a link was followed on the way
  bool proc = false;   // the final name was a link of the proc file system, followed by it
};

namespace {

// Walks `path` one name at a time from a folder held open, each name opened without
// following a link: a link is read where it was opened (and judged by the rule above), so
// that nothing is looked up twice by name. The part walked holds no links, so a ".." in it
// is its folder's parent. With `make_folders`, a name missing on the way is made a folder,
// the last one too. False with the reason.
bool Walk(const std::string& path, OutputFile::Place* place, std::string* why,
          bool make_folders = false) {
  auto failed = [why](int err) {
    *why = Reason(err);
    return false;
  };
  const bool absolute = path.starts_with("/");
  Fd folder(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return failed(errno);
  std::string done = absolute ? "/" : "";
  std::vector<std::string> rest = Components(path);
  std::reverse(rest.begin(), rest.end());  // the next name last
  int links = 0;
  int made = 0;
  bool ends_in_folder = rest.empty();
  while (!rest.empty()) {
    const std::string part = std::move(rest.back());
    rest.pop_back();
    const bool last = rest.empty();
    ends_in_folder = false;
    if (part == "." || part == "..") {
      if (part == "..") {
        Fd up(openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!up) return failed(errno);
        folder = std::move(up);
        done = Join(done, part);
      }
      ends_in_folder = last;
      continue;
    }
    Fd object(openat(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!object && errno == ENOENT && make_folders && made++ < 1000) {
      // Made, then opened as any name on the way is (it may have been swapped meanwhile).
      if (mkdirat(folder.get(), part.c_str(), 0777) != 0 && errno != EEXIST) return failed(errno);
      rest.push_back(part);
      continue;
    }
    if (!object && errno == ENOENT && last) {
      place->leaf = part;
      break;
    }
    if (!object) return failed(errno);
    struct stat st {};
    if (fstat(object.get(), &st) != 0) return failed(errno);
    if (S_ISLNK(st.st_mode)) {
      if (++links > 40) return failed(ELOOP);
      std::string text;
      if (!ReadLink(object.get(), st.st_size, &text)) {
        *why = "cannot read the link " + Join(done, part) + ": " + Reason(errno);
        return false;
      }
      if (InProc(folder.get())) {
        Fd followed(openat(folder.get(), part.c_str(), O_PATH | O_CLOEXEC));
        if (!followed || fstat(followed.get(), &st) != 0) return failed(errno);
        if (last) {
          place->leaf = part;
          place->object = std::move(followed);
          place->st = st;
          place->proc = true;
          break;
        }
        if (!S_ISDIR(st.st_mode)) return failed(ENOTDIR);
        folder = std::move(followed);
        done = text.starts_with("/") ? text : Join(done, text);
        continue;
      }
      if (!MayFollow(folder.get(), st.st_uid)) {
        *why = Join(done, part) + " is another user's link in the shared folder " + FolderOf(done) +
               "; not followed";
        return false;
      }
      // A relative target is relative to the link's own folder.
      if (text.starts_with("/")) {
        folder = Fd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder) return failed(errno);
        done.assign(1, '/');
      }
      std::vector<std::string> more = Components(text);
      rest.insert(rest.end(), more.rbegin(), more.rend());
      ends_in_folder = rest.empty();
      continue;
    }
    if (last) {
      place->leaf = part;
      place->object = std::move(object);
      place->st = st;
      break;
    }
    if (!S_ISDIR(st.st_mode)) return failed(ENOTDIR);
    folder = std::move(object);
    done = Join(done, part);
  }
  if (ends_in_folder) {
    place->leaf.clear();
    if (fstat(folder.get(), &place->st) != 0) return failed(errno);
  }
  place->folder = std::move(folder);
  place->folder_path = done;
  place->links = links > 0;
  return true;
}

}  // namespace

bool MakeFolders(const std::string& path, std::string* error) {
  OutputFile::Place place;
  std::string why;
  if (!Walk(path, &place, &why, true)) {
    *error = "cannot create " + path + ": " + why;
    return false;
  }
  if (!S_ISDIR(place.st.st_mode)) {
    *error = "cannot create " + path + ": " + Reason(ENOTDIR);
    return false;
  }
  return true;
}

void RemoveTemporary(const std::string& path) {
  if (!Unregister(path, true)) unlink(path.c_str());
}

void RemoveAllTemporariesNow() {
  for (auto& slot : g_temporaries) {
    if (Temporary* t = slot.load()) unlinkat(t->folder, t->leaf, 0);
  }
}

std::vector<std::string> UnfinishedOutputs() {
  std::vector<std::string> paths;
  for (const OutputFile* f : Unfinished()) {
    // A file written into a temporary of ours is part of another output.
    bool part = false;
    for (auto& slot : g_temporaries) {
      const Temporary* t = slot.load();
      part = part || (t && f->target() == t->path);
    }
    if (!part) paths.push_back(f->path());
  }
  return paths;
}

OutputFile::~OutputFile() {
  Abandon();
}

std::string OutputFile::name() const {
  return path_ == "-" ? "standard output" : path_;
}

bool OutputFile::Fail(const std::string& what, int err) {
  if (error_.empty()) error_ = what + ": " + Reason(err);
  return false;
}

bool OutputFile::Open(const std::string& path, const std::string& suffix) {
  Abandon();
  error_.clear();
  path_ = path;
  target_ = path;
  if (path == "-") {
    fd_ = STDOUT_FILENO;
    owns_fd_ = false;
    standard_output_ = true;
    Unfinished().push_back(this);
    return true;
  }
  // Another user may change a name between the walk and the open: what was opened is
  // checked, and a name that changed meanwhile is walked again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    Place place;
    std::string why;
    if (!Walk(path, &place, &why)) {
      error_ = "cannot write " + path + ": ";
      error_ += why;
      return false;
    }
    if (place.links)
      target_ =
          place.leaf.empty() ? FolderOf(place.folder_path) : Join(place.folder_path, place.leaf);
    switch (OpenFound(place, suffix)) {
      case Step::kOpened:
        Unfinished().push_back(this);
        return true;
      case Step::kFailed:
        CloseFolder();
        return false;
      case Step::kChanged:
        CloseFolder();
        break;
    }
  }
  error_ = "cannot write " + path + ": it kept changing while it was opened";
  return false;
}

OutputFile::Step OutputFile::OpenFound(Place& place, const std::string& suffix) {
  const struct stat& st = place.st;
  const bool exists = place.leaf.empty() || place.object;
  auto refuse = [this](const std::string& why) {
    error_ = "cannot write " + path_ + ": " + why;
    return Step::kFailed;
  };
  if (exists && S_ISDIR(st.st_mode)) return refuse("it is a folder");
  if (place.proc) {
    // One of this process's descriptors (/dev/stdout): written there in place, where the
    // shell put it, appended to where it opened a file for appending.
    int number = -1;
    const auto [end, ec] =
        std::from_chars(place.leaf.data(), place.leaf.data() + place.leaf.size(), number);
    struct stat own {};
    const bool ours = ec == std::errc() && end == place.leaf.data() + place.leaf.size() &&
                      fstat(number, &own) == 0 && SameFile(own, st);
    if (ours) {
      const int flags = fcntl(number, F_GETFL);
      if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        return refuse("descriptor " + place.leaf + " is open only for reading");
      }
      fd_ = fcntl(number, F_DUPFD_CLOEXEC, 3);
      if (fd_ < 0) {
        Fail("cannot write " + path_, errno);
        return Step::kFailed;
      }
      owns_fd_ = true;
      struct stat out {};
      standard_output_ = fstat(STDOUT_FILENO, &out) == 0 && SameFile(out, st);
      return Step::kOpened;
    }
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return OpenStream(place);
    return refuse("it is another process's open file");
  }
  if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) return OpenStream(place);
  if (exists && !S_ISREG(st.st_mode)) return refuse("it is not a regular file");
  // Replacing by rename would get past what guards the file: a read-only one stays as it
  // is, and another user's would become ours. Both are refused, also for root.
  if (exists && st.st_uid != geteuid()) return refuse("it belongs to another user");
  if (exists && !(st.st_mode & S_IWUSR)) return refuse("it is read-only");
  std::string message;
  fd_ = CreateTemporary(place.folder.get(), place.folder_path, place.leaf, suffix, &temp_,
                        &temp_leaf_, &message);
  if (fd_ < 0) return refuse(message);
  owns_fd_ = true;
  KeepFolder(place);
  // The replacement keeps the old file's permissions (and group, where allowed); a new file
  // gets what the umask leaves of read and write for all.
  const mode_t mode = exists ? st.st_mode & 07777 : 0666 & ~CurrentUmask();
  if (exists && st.st_gid != getegid()) {
    [[maybe_unused]] int ignored = fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
  }
  fchmod(fd_, mode);
  return Step::kOpened;
}

OutputFile::Step OutputFile::OpenStream(Place& place) {
  // Written in place: a device or a pipe's reader takes the bytes as they come. The name is
  // opened without blocking (a FIFO without a reader, a terminal line without its carrier)
  // and without following a link, and must be what the walk found.
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (place.proc ? 0 : O_NOFOLLOW);
  Fd opened(openat(place.folder.get(), place.leaf.c_str(), flags | O_NONBLOCK));
  if (!opened && errno == ENXIO && S_ISFIFO(place.st.st_mode)) {
    // A FIFO without a reader: the open waits for one, of the FIFO found (through its O_PATH
    // descriptor); only a caught signal ends the wait.
    const std::string self = "/proc/self/fd/" + std::to_string(place.object.get());
    do {
      opened = Fd(open(self.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    } while (!opened && errno == EINTR && !CaughtSignal());
    // Without /proc the name is tried again until a reader comes.
    const bool no_proc = !opened && errno == ENOENT;
    while (no_proc && !opened && !CaughtSignal()) {
      usleep(20000);
      opened = Fd(openat(place.folder.get(), place.leaf.c_str(), flags | O_NONBLOCK));
      if (!opened && errno != ENXIO) break;
    }
    if (no_proc && !opened && errno == ENXIO) errno = EINTR;  // a signal ended the wait
  }
  if (!opened) {
    // The name changed since the walk (a link or another kind of file now): walked again.
    if (errno == ELOOP || errno == ENOENT) return Step::kChanged;
    Fail("cannot write " + path_, errno);
    return Step::kFailed;
  }
  struct stat st {};
  if (fstat(opened.get(), &st) != 0) {
    Fail("cannot write " + path_, errno);
    return Step::kFailed;
  }
  if (!SameFile(st, place.st)) return Step::kChanged;
  const int now = fcntl(opened.get(), F_GETFL);
  if (now >= 0) fcntl(opened.get(), F_SETFL, now & ~O_NONBLOCK);
  fd_ = opened.release();
  owns_fd_ = true;
  struct stat out {};
  standard_output_ = fstat(STDOUT_FILENO, &out) == 0 && SameFile(out, st);
  KeepFolder(place);
  return Step::kOpened;
}

void OutputFile::KeepFolder(Place& place) {
  folder_ = place.folder.release();
  folder_path_ = place.folder_path;
  leaf_ = place.leaf;
}

void OutputFile::CloseFolder() {
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
  folder_path_.clear();
  leaf_.clear();
}

int OutputFile::CreateBeside(const std::string& suffix, std::string* path,
                             std::string* error) const {
  std::string leaf;
  if (folder_ >= 0) {
    return CreateTemporary(folder_, folder_path_, leaf_, suffix, path, &leaf, error);
  }
  const std::string name = target_.substr(target_.rfind('/') + 1);
  return CreateTemporary(AT_FDCWD, "", name, suffix, path, &leaf, error);
}

void OutputFile::RemoveOwnTemporary() {
  if (temp_.empty()) return;
  if (!Unregister(temp_, true)) unlinkat(folder_ >= 0 ? folder_ : AT_FDCWD, temp_leaf_.c_str(), 0);
  temp_.clear();
  temp_leaf_.clear();
}

bool OutputFile::Write(const void* data, size_t size) {
  if (fd_ < 0 || !ok()) return false;
  auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // A stream's reader may be slow or gone: a signal caught (which may have cut the write
    // short) ends the wait. A file's writes do not wait; what they hold stays complete.
    if (!seekable() && CaughtSignal()) return Fail("cannot write " + name(), EINTR);
    ssize_t n = write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Standard output's reader gone ends the run as SIGPIPE would.
      if (standard_output_) NoteStdoutError(errno);
      return Fail("cannot write " + name(), errno);
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0 || !ok() || !seekable()) return false;
  auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("cannot write " + name(), errno);
    }
    p += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

void OutputFile::Close() {
  if (fd_ >= 0 && owns_fd_) close(fd_);
  fd_ = -1;
  owns_fd_ = false;
  standard_output_ = false;
}

bool OutputFile::Commit() {
  if (fd_ < 0) return false;
  if (owns_fd_) {
    const int fd = fd_;
    fd_ = -1;
    owns_fd_ = false;
    if (close(fd) != 0 && ok()) Fail("cannot write " + name(), errno);
  } else {
    fd_ = -1;
  }
  standard_output_ = false;
  if (ok() && seekable()) {
    // In the folder held since the walk, whatever has become of the names on the way.
    if (renameat(folder_, temp_leaf_.c_str(), folder_, leaf_.c_str()) != 0) {
      Fail("cannot rename " + temp_ + " to " + target_, errno);
    } else {
      Unregister(temp_, false);
      temp_.clear();
      temp_leaf_.clear();
    }
  }
  RemoveOwnTemporary();
  CloseFolder();
  Unlist(this);
  return ok();
}

void OutputFile::Abandon() {
  Close();
  RemoveOwnTemporary();
  CloseFolder();
  Unlist(this);
}

}  // namespace host
