#include "charts/TreemapFiles.h"

#include "platform/DriveTable.h"
#include "platform/HostNames.h"
#include "scan/PathFunctions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

TTreemapListing::TTreemapListing(std::initializer_list<TTreemapFile> files, int64_t moreFiles, int64_t moreBytes)
    : MoreFiles(moreFiles), MoreBytes(moreBytes) {
  for (const TTreemapFile& f : files) Add(f.Name, f.Bytes);
}

void TTreemapListing::Add(QStringView name, int64_t bytes) {
  const QByteArray raw = EncodeHostName(name);
  AddHostName(std::string_view(raw.constData(), static_cast<size_t>(raw.size())), bytes);
}

void TTreemapListing::AddHostName(std::string_view raw, int64_t bytes) {
  files_.push_back({bytes, static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(raw.size())});
  names_.append(raw);
}

QString TTreemapListing::Name(size_t i) const { return DecodeHostName(HostName(i)); }

int64_t TTreemapListing::ListedBytes() const {
  int64_t total = 0;
  for (const TEntry& e : files_) total += e.Bytes;
  return total;
}

std::shared_ptr<const TTreemapListing> ReadTreemapListing(const QByteArray& hostFolder, size_t maxFiles) {
  const int fd = ::open(hostFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return nullptr;
  }
  struct TRaw {
    int64_t Bytes;
    std::string Name;
  };
  // Largest first, equal sizes by name.
  const auto before = [](const TRaw& a, const TRaw& b) { return a.Bytes != b.Bytes ? a.Bytes > b.Bytes : a.Name < b.Name; };
  auto listing = std::make_shared<TTreemapListing>();
  // The best maxFiles files so far as a heap whose top is the one that would be left out next:
  // a folder of a hundred thousand files costs no more than the files kept.
  std::vector<TRaw> kept;
  kept.reserve(std::min<size_t>(maxFiles, 64));
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (e->d_type == DT_DIR) continue;
    struct stat st {};
    // Vanished meanwhile: left out.
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    TRaw raw{static_cast<int64_t>(st.st_size), e->d_name};
    if (kept.size() < maxFiles) {
      kept.push_back(std::move(raw));
      std::push_heap(kept.begin(), kept.end(), before);
      continue;
    }
    if (!kept.empty() && before(raw, kept.front())) {
      std::pop_heap(kept.begin(), kept.end(), before);
      std::swap(kept.back(), raw);
      std::push_heap(kept.begin(), kept.end(), before);
    }
    ++listing->MoreFiles;
    listing->MoreBytes += raw.Bytes;
  }
  ::closedir(dir);
  std::sort_heap(kept.begin(), kept.end(), before);
  size_t nameBytes = 0;
  for (const TRaw& raw : kept) nameBytes += raw.Name.size();
  listing->Reserve(kept.size(), nameBytes);
  for (const TRaw& raw : kept) listing->AddHostName(raw.Name, raw.Bytes);
  return listing;
}

TTreemapFileReader::TTreemapFileReader(size_t cached, size_t maxFiles)
    : cached_(cached), maxFiles_(maxFiles), home_(std::make_unique<QObject>()) {}

TTreemapFileReader::~TTreemapFileReader() {
  // The worker finishes its listing first; what it hands back afterwards goes nowhere (home_
  // is gone with the reader, and queued calls to a deleted object are dropped).
  if (pool_) pool_->waitForDone();
  pool_.reset();
}

void TTreemapFileReader::SetBackground(bool on) {
  background_ = on;
  if (on && !pool_) {
    pool_ = std::make_unique<QThreadPool>();
    pool_->setMaxThreadCount(1);
  }
}

void TTreemapFileReader::BeginMap() { ++map_; }

std::shared_ptr<const TTreemapListing> TTreemapFileReader::Listing(const TTreeNode& folder) {
  if (const auto found = byFolder_.find(&folder); found != byFolder_.end()) {
    recent_.splice(recent_.begin(), recent_, found->second);
    found->second->Map = map_;
    return found->second->Listing;
  }
  const std::optional<QByteArray> host = DriveToHost(NodePath(&folder));
  if (background_ && host) {
    if (waiting_.insert(&folder).second) {
      QObject* home = home_.get();
      const uint64_t generation = generation_;
      const size_t maxFiles = maxFiles_;
      const QByteArray path = *host;
      pool_->start([this, home, generation, folder = &folder, path, maxFiles] {
        std::shared_ptr<const TTreemapListing> listing = ReadTreemapListing(path, maxFiles);
        QMetaObject::invokeMethod(home, [this, generation, folder, listing] { Arrived(generation, folder, listing); },
                                  Qt::QueuedConnection);
      });
    }
    return nullptr;
  }
  std::shared_ptr<const TTreemapListing> listing = host ? ReadTreemapListing(*host, maxFiles_) : nullptr;
  ++reads_;
  Keep(folder, listing);
  return listing;
}

void TTreemapFileReader::Arrived(uint64_t generation, const TTreeNode* folder, std::shared_ptr<const TTreemapListing> listing) {
  // Read before the folders last changed: the folder may not even be there any more.
  if (generation != generation_) return;
  waiting_.erase(folder);
  ++reads_;
  Keep(*folder, std::move(listing));
  if (OnArrived) OnArrived();
}

void TTreemapFileReader::Keep(const TTreeNode& folder, std::shared_ptr<const TTreemapListing> listing) {
  if (cached_ == 0) return;
  if (const auto found = byFolder_.find(&folder); found != byFolder_.end()) {
    recent_.erase(found->second);
    byFolder_.erase(found);
  }
  recent_.push_front({&folder, std::move(listing), map_});
  byFolder_[&folder] = recent_.begin();
  // What the map being laid out asked for stays (once maps are counted), however many that is:
  // else the map would ask for them again at every layout.
  while (recent_.size() > cached_ && !(map_ > 0 && recent_.back().Map == map_)) {
    byFolder_.erase(recent_.back().Folder);
    recent_.pop_back();
  }
}

size_t TTreemapFileReader::CachedBytes() const {
  size_t bytes = 0;
  for (const TEntry& e : recent_)
    if (e.Listing) bytes += e.Listing->MemoryBytes();
  return bytes;
}

size_t TTreemapFileReader::CachedFiles() const {
  size_t files = 0;
  for (const TEntry& e : recent_)
    if (e.Listing) files += e.Listing->Count();
  return files;
}

void TTreemapFileReader::Clear() {
  recent_.clear();
  byFolder_.clear();
  waiting_.clear();
  ++generation_;
}
