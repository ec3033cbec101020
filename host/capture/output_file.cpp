#include "host/capture/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "host/process/interrupt.h"

namespace host {

namespace {

// Temporaries a signal handler may have to remove: plain C strings in fixed slots, so the
// handler needs neither locks nor allocation.
constexpr size_t kSlots = 64;
std::array<std::atomic<char*>, kSlots> g_temporaries{};

void Register(const std::string& path) {
  SetInterruptCleanup(RemoveAllTemporariesNow);
  char* copy = strdup(path.c_str());
  if (!copy) return;
  for (auto& slot : g_temporaries) {
    char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, copy)) return;
  }
  // More at once than any run makes: the destructor still removes it.
  std::free(copy);
}

void Unregister(const std::string& path) {
  for (auto& slot : g_temporaries) {
    char* p = slot.load();
    if (p && path == p && slot.compare_exchange_strong(p, nullptr)) {
      std::free(p);
      return;
    }
  }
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

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Leaf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

namespace {

// The folder `path` is in, as written ("." when none is named).
std::string FolderOf(const std::string& path) {
  return path.empty() ? "." : path;
}

std::string Join(const std::string& folder, const std::string& leaf) {
  if (folder.empty()) return leaf;
  return folder == "/" ? "/" + leaf : folder + "/" + leaf;
}

// A link in a folder that anyone may write to and whose sticky bit keeps each entry its
// owner's (as /tmp) could have been planted by anyone: it is followed only when it is the
// user's own or the folder owner's. The kernel has the same rule, but only where the
// machine turns it on.
bool MayFollow(const std::string& link, const std::string& folder, uid_t link_owner,
               std::string* error) {
  struct stat f {};
  if (stat(FolderOf(folder).c_str(), &f) != 0) return true;  // the walk fails on its own
  const bool shared = (f.st_mode & S_ISVTX) && (f.st_mode & S_IWOTH);
  if (!shared || link_owner == geteuid() || link_owner == f.st_uid) return true;
  *error =
      link + " is another user's link in the shared folder " + FolderOf(folder) + "; not followed";
  return false;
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

}  // namespace

bool ResolveLinks(const std::string& path, std::string* target, std::string* error) {
  // Every link on the way, also a folder's, is followed here rather than by the kernel, so
  // that each one meets the rule above. The part walked holds no links, so a ".." in it
  // is its folder's parent.
  std::string done = path.starts_with("/") ? "/" : "";
  std::vector<std::string> rest = Components(path);
  std::reverse(rest.begin(), rest.end());  // the next component last
  int links = 0;
  while (!rest.empty()) {
    const std::string part = std::move(rest.back());
    rest.pop_back();
    if (part == ".") continue;
    const std::string next = Join(done, part);
    struct stat st {};
    if (part == ".." || lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      done = next;
      continue;
    }
    if (++links > 40) {
      *error = "cannot write " + path + ": " + Reason(ELOOP);
      return false;
    }
    std::string why;
    if (!MayFollow(next, done, st.st_uid, &why)) {
      *error = "cannot write " + path + ": ";
      *error += why;
      return false;
    }
    std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = readlink(next.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
      *error = "cannot read the link " + next + ": " + Reason(errno);
      return false;
    }
    const std::string link(buffer.data(), static_cast<size_t>(n));
    // A relative target is relative to the link's own folder.
    if (link.starts_with("/")) done.assign(1, '/');
    std::vector<std::string> more = Components(link);
    rest.insert(rest.end(), more.rbegin(), more.rend());
  }
  // Without a link on the way, the path as given (as the temporaries' registry has it).
  *target = links == 0 ? path : done.empty() ? "." : done;
  return true;
}

int CreateTemporary(const std::string& dir, const std::string& name, const std::string& suffix,
                    std::string* path, std::string* error) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(getpid())};
  constexpr size_t kRandom = 6;
  const std::string folder = dir.empty() ? std::string(".") : dir;
  // The name is cut so that the temporary's fits in a folder entry however long the
  // destination's is (whole characters of UTF-8); the random letters keep it apart.
  long most = pathconf(folder.c_str(), _PC_NAME_MAX);
  const size_t longest = most > 0 ? static_cast<size_t>(most) : NAME_MAX;
  const size_t fixed = 2 + kRandom + suffix.size();  // the dots, the letters, the suffix
  std::string leaf = name;
  if (fixed + leaf.size() > longest && fixed < longest) {
    size_t keep = longest - fixed;
    while (keep > 0 && (static_cast<unsigned char>(leaf[keep]) & 0xC0) == 0x80) --keep;
    leaf.resize(keep);
  }
  const std::string base = folder + "/." + leaf + ".";
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    std::string candidate = base;
    for (size_t i = 0; i < kRandom; ++i) candidate += kLetters[random() % (sizeof kLetters - 1)];
    candidate += suffix;
    // Exclusive: neither an existing file nor a link planted under the name is used.
    int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      Register(candidate);
      *path = candidate;
      return fd;
    }
    err = errno;
  }
  *error = "cannot create a temporary file in " + folder + ": " + Reason(err);
  return -1;
}

void RemoveTemporary(const std::string& path) {
  unlink(path.c_str());
  Unregister(path);
}

void ForgetTemporary(const std::string& path) {
  Unregister(path);
}

void RemoveAllTemporariesNow() {
  for (auto& slot : g_temporaries) {
    if (char* p = slot.load()) unlink(p);
  }
}

std::vector<std::string> UnfinishedOutputs() {
  std::vector<std::string> paths;
  for (const OutputFile* f : Unfinished()) {
    // A file written into a temporary of ours is part of another output.
    bool part = false;
    for (auto& slot : g_temporaries) {
      const char* p = slot.load();
      part = part || (p && f->target() == p);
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
    Unfinished().push_back(this);
    return true;
  }
  std::string message;
  if (!ResolveLinks(path, &target_, &message)) {
    error_ = message;
    return false;
  }
  struct stat st {};
  bool exists = stat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Fail("cannot write " + path, errno);
  if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    // Written in place: a device or a pipe's reader takes the bytes as they come.
    // A FIFO's open waits for a reader; only a caught signal ends the wait.
    do {
      fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR && !CaughtSignal());
    if (fd_ < 0) return Fail("cannot write " + path, errno);
    owns_fd_ = true;
    Unfinished().push_back(this);
    return true;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    error_ = "cannot write " + path + ": " +
             (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    return false;
  }
  // Replacing by rename would get past what guards the file: a read-only one stays as it
  // is, and another user's would become ours. Both are refused, also for root.
  if (exists && st.st_uid != geteuid()) {
    error_ = "cannot write " + path + ": it belongs to another user";
    return false;
  }
  if (exists && !(st.st_mode & S_IWUSR)) {
    error_ = "cannot write " + path + ": it is read-only";
    return false;
  }
  fd_ = CreateTemporary(Folder(target_), Leaf(target_), suffix, &temp_, &message);
  if (fd_ < 0) {
    error_ = "cannot write " + path + ": " + message;
    return false;
  }
  owns_fd_ = true;
  // The replacement keeps the old file's permissions (and group, where allowed); a new file
  // gets what the umask leaves of read and write for all.
  mode_t mode = exists ? st.st_mode & 07777 : 0666 & ~CurrentUmask();
  if (exists && st.st_gid != getegid()) {
    [[maybe_unused]] int ignored = fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
  }
  fchmod(fd_, mode);
  Unfinished().push_back(this);
  return true;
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
}

bool OutputFile::Commit() {
  if (fd_ < 0) return false;
  if (owns_fd_) {
    int fd = fd_;
    fd_ = -1;
    owns_fd_ = false;
    if (close(fd) != 0 && ok()) Fail("cannot write " + name(), errno);
  } else {
    fd_ = -1;
  }
  if (ok() && seekable()) {
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
      Fail("cannot rename " + temp_ + " to " + target_, errno);
    } else {
      ForgetTemporary(temp_);
      temp_.clear();
    }
  }
  if (!temp_.empty()) {
    RemoveTemporary(temp_);
    temp_.clear();
  }
  Unlist(this);
  return ok();
}

void OutputFile::Abandon() {
  Close();
  if (!temp_.empty()) {
    RemoveTemporary(temp_);
    temp_.clear();
  }
  Unlist(this);
}

}  // namespace host
