// The scan engine: read-ahead on worker threads, any depth, files with several names, folders
// that cannot be read, pseudo file systems.
#include "platform/DriveTable.h"
#include "scan/FolderSize.h"
#include "scan/FolderTree.h"
#include "scan/PathFunctions.h"
#include "scan/PseudoFs.h"
#include "scan/ReadAhead.h"
#include "scan/ScanHost.h"
#include "scan/Scanner.h"
#include "scan/VolumeInfo.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets the number of read-ahead workers for the scans of one test.
class TThreadsScope {
public:
  explicit TThreadsScope(int workers) : saved_(qgetenv("KORVANE_SCAN_THREADS")), had_(qEnvironmentVariableIsSet("KORVANE_SCAN_THREADS")) {
    qputenv("KORVANE_SCAN_THREADS", QByteArray::number(workers));
  }
  ~TThreadsScope() {
    if (had_)
      qputenv("KORVANE_SCAN_THREADS", saved_);
    else
      qunsetenv("KORVANE_SCAN_THREADS");
  }

private:
  QByteArray saved_;
  bool had_;
};

class TEventHost : public IScanHost {
public:
  void SetStatusText(const QString& text) override {
    if (record) events.push_back(QStringLiteral("status ") + text);
  }
  void SetBusy(bool busy) override { events.push_back(busy ? QStringLiteral("busy") : QStringLiteral("idle")); }
  void FolderCompleted(TTreeNode* node) override {
    if (record) events.push_back(QStringLiteral("completed ") + NodePath(node) + (node->Data() ? QStringLiteral(" +") : QString()));
    ++completed;
    if (completed == abortAfter) AbortScan = true;
  }
  void FolderStarting() override {}

  // Off for very deep trees, where every path is long.
  bool record = true;
  std::vector<QString> events;
  int completed = 0;
  int abortAfter = -1;
};

// A deterministic tree of varied shape: wide and deep folders, files of many sizes, empty
// folders, links, and a file with three names in different folders.
void BuildVariedTree(TFixtureTree& fx) {
  std::mt19937 random(1234);
  for (int i = 0; i < 240; ++i) {
    QByteArray path;
    const int depth = static_cast<int>(random() % 6);
    for (int d = 0; d <= depth; ++d) path += "f" + QByteArray::number(random() % (d < 2 ? 9 : 3)) + "/";
    fx.File(path + "x" + QByteArray::number(i), static_cast<int64_t>(random() % 70000));
  }
  fx.Dir("empty/deeper/still");
  fx.Symlink("f1", "link");
  fx.File("f0/shared", 12345);
  ASSERT_EQ(::link(fx.Path("f0/shared").constData(), fx.Path("f1/shared-again").constData()), 0);
  ASSERT_EQ(::link(fx.Path("f0/shared").constData(), fx.Path("f0/shared-twice").constData()), 0);
}

void ExpectSameRecord(const TFolderSize* a, const TFolderSize* b, const QString& where) {
  ASSERT_EQ(a == nullptr, b == nullptr) << where.toStdString();
  if (!a) return;
  EXPECT_EQ(a->TotalSize, b->TotalSize) << where.toStdString();
  EXPECT_EQ(a->FilesSize, b->FilesSize) << where.toStdString();
  EXPECT_EQ(a->TotalWasted, b->TotalWasted) << where.toStdString();
  EXPECT_EQ(a->FilesWasted, b->FilesWasted) << where.toStdString();
  EXPECT_EQ(a->TotalOnDisk, b->TotalOnDisk) << where.toStdString();
  EXPECT_EQ(a->TotalFiles, b->TotalFiles) << where.toStdString();
  EXPECT_EQ(a->TotalFolders, b->TotalFolders) << where.toStdString();
  EXPECT_EQ(a->Files, b->Files) << where.toStdString();
  EXPECT_EQ(a->Folders, b->Folders) << where.toStdString();
  EXPECT_EQ(a->LastAccess, b->LastAccess) << where.toStdString();
  EXPECT_EQ(a->LastChange, b->LastChange) << where.toStdString();
  EXPECT_EQ(a->Attributes, b->Attributes) << where.toStdString();
  EXPECT_TRUE(a->TotalWastedAt == b->TotalWastedAt) << where.toStdString();
  EXPECT_TRUE(a->FilesWastedAt == b->FilesWastedAt) << where.toStdString();
}

// Same shape, same texts, same records, node by node (without recursion).
void ExpectSameTree(const TTreeNode* a, const TTreeNode* b) {
  std::vector<std::pair<const TTreeNode*, const TTreeNode*>> pending{{a, b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    const QString where = NodePath(x);
    ASSERT_EQ(x->Text(), y->Text()) << where.toStdString();
    ASSERT_EQ(x->Count(), y->Count()) << where.toStdString();
    EXPECT_EQ(x->StateIndex, y->StateIndex) << where.toStdString();
    ExpectSameRecord(x->Data(), y->Data(), where);
    for (int i = 0; i < x->Count(); ++i) pending.push_back({x->Child(i), y->Child(i)});
  }
}

class ScanEngineTest : public ::testing::Test {
protected:
  void TearDown() override {
    ClearDriveList();
    AbortScan = false;
  }

  struct TScan {
    TFolderTree tree;
    TEventHost host;
    TFolderScanner scanner{tree, host};
    // Kept here: the drive list is cleared before the next scan.
    TTreeNode* root = nullptr;
    int32_t clusterSize = -1;
    TTreeNode* Root() const { return root; }
  };

  std::unique_ptr<TScan> Scan(int workers, int abortAfter = -1, bool record = true) {
    ClearDriveList();
    TThreadsScope threads(workers);
    auto scan = std::make_unique<TScan>();
    scan->host.abortAfter = abortAfter;
    scan->host.record = record;
    TDriveRecInfo* drive = AddDrive('T');
    scan->scanner.ScanDrive(QStringLiteral("T") + DriveDisplayName(QStringLiteral("T:\\")), drive);
    scan->root = drive->Node;
    scan->clusterSize = drive->ClusterSize;
    return scan;
  }

  TFixtureTree fx;
  TDriveScope drives{{{'T', fx.Root()}}};
};

TEST_F(ScanEngineTest, WorkersChangeNothingTheHostOrTheTreeSees) {
  BuildVariedTree(fx);
  const auto alone = Scan(0);
  ASSERT_NE(alone->Root()->Data(), nullptr);
  const TWalkTotals walk = IndependentWalk(fx.Root(), alone->clusterSize);
  EXPECT_EQ(alone->Root()->Data()->TotalSize, walk.Bytes);
  EXPECT_EQ(alone->Root()->Data()->TotalFiles, walk.Files);
  EXPECT_EQ(alone->Root()->Data()->TotalFolders, walk.Folders);
  EXPECT_EQ(alone->Root()->Data()->TotalWasted, walk.Wasted);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(alone->Root()->Data()->TotalWastedAt[i], walk.WastedAt[i]);
  EXPECT_EQ(alone->Root()->Data()->LastChange, walk.LatestWrite);
  EXPECT_EQ(alone->Root()->Data()->Attributes, walk.Attributes);

  for (int workers : {1, 2, 4}) {
    SCOPED_TRACE(workers);
    const auto threaded = Scan(workers);
    EXPECT_EQ(threaded->host.events, alone->host.events);
    ExpectSameTree(alone->Root(), threaded->Root());
  }
}

TEST_F(ScanEngineTest, AbortAtAnyPointWithWorkersRunningKeepsWhatCompleted) {
  BuildVariedTree(fx);
  const auto whole = Scan(2);
  const int folders = whole->host.completed;
  ASSERT_GT(folders, 100);
  std::mt19937 random(99);
  for (int round = 0; round < 12; ++round) {
    const int abortAfter = 1 + static_cast<int>(random() % static_cast<unsigned>(folders - 1));
    SCOPED_TRACE(abortAfter);
    const auto aborted = Scan(2, abortAfter);
    EXPECT_TRUE(AbortScan);
    EXPECT_EQ(aborted->Root()->Data(), nullptr);
    // Folders completed before the abort have the figures the whole scan gave them; the ones
    // ended after it have none.
    std::vector<const TTreeNode*> pending{aborted->Root()};
    int withRecord = 0;
    while (!pending.empty()) {
      const TTreeNode* n = pending.back();
      pending.pop_back();
      for (int i = 0; i < n->Count(); ++i) pending.push_back(n->Child(i));
      if (!n->Data()) continue;
      ++withRecord;
      const TTreeNode* same = FindNodeByPath(whole->Root(), NodePath(n).mid(3), true);
      ASSERT_NE(same, nullptr) << NodePath(n).toStdString();
      ExpectSameRecord(n->Data(), same->Data(), NodePath(n));
    }
    EXPECT_EQ(withRecord, abortAfter);  // the one whose completion set the abort keeps its record
    // The events up to the abort are those of the whole scan.
    ASSERT_LE(static_cast<size_t>(abortAfter), aborted->host.events.size());
    const auto firstAbsent = std::mismatch(aborted->host.events.begin(), aborted->host.events.end(),
                                           whole->host.events.begin(), whole->host.events.end());
    EXPECT_GE(std::count_if(aborted->host.events.begin(), firstAbsent.first,
                            [](const QString& e) { return e.startsWith(QStringLiteral("completed")); }),
              abortAfter);
  }
}

// Creates a chain of folders relative to each other; returns the deepest one, open.
int MakeChain(const QByteArray& root, int depth) {
  int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < depth && fd >= 0; ++i) {
    ::mkdirat(fd, "d", 0755);
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  return fd;
}

TEST_F(ScanEngineTest, ChainOfThirtyThousandFoldersIsScannedWhole) {
  constexpr int Depth = 30000;
  const int bottom = MakeChain(fx.Root(), Depth);
  ASSERT_GE(bottom, 0);
  const int file = ::openat(bottom, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::ftruncate(file, 4321), 0);
  ::close(file);
  ::close(bottom);

  for (int workers : {0, 2}) {
    SCOPED_TRACE(workers);
    const auto scan = Scan(workers, -1, false);
    const TFolderSize* rec = scan->Root()->Data();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->TotalFolders, Depth);
    EXPECT_EQ(rec->TotalFiles, 1);
    EXPECT_EQ(rec->TotalSize, 4321);
    EXPECT_EQ(scan->scanner.UnreadableFolders(), 0);
    int depth = 0;
    const TTreeNode* n = scan->Root();
    for (; n->HasChildren(); n = n->Child(0)) {
      ASSERT_NE(n->Data(), nullptr);
      ++depth;
    }
    EXPECT_EQ(depth, Depth);
    EXPECT_EQ(n->Data()->Files, 1);

    if (workers == 0) continue;
    // Taken apart again without recursion: a rescan of the chain below the top, then the tree.
    TTreeNode* first = scan->Root()->Child(0);
    scan->scanner.RescanFolder(NodePath(first), first);
    EXPECT_EQ(scan->Root()->Data()->TotalFolders, Depth);
    EXPECT_EQ(scan->Root()->Data()->TotalSize, 4321);
  }
}

TEST_F(ScanEngineTest, FileWithSeveralNamesCountsOnceThroughRescans) {
  struct Case {
    const char* name;
    std::vector<QByteArray> names;  // the first is created, the others are links to it
  };
  const Case cases[] = {
      {"one folder", {"a/one", "a/two", "a/three"}},
      {"two folders", {"a/one", "b/two"}},
      {"nested folders", {"a/one", "a/deeper/two", "b/c/three"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Remove("a");
    fx.Remove("b");
    fx.File("a/plain", 100);
    fx.File(c.names[0], 5000);
    for (size_t i = 1; i < c.names.size(); ++i) {
      const QByteArray to = fx.Path(c.names[i]);
      fx.Dir(c.names[i].left(c.names[i].lastIndexOf('/')));
      ASSERT_EQ(::link(fx.Path(c.names[0]).constData(), to.constData()), 0);
    }
    const int names = static_cast<int>(c.names.size());
    auto scan = Scan(2);
    TTreeNode* root = scan->Root();
    ASSERT_NE(root->Data(), nullptr);
    EXPECT_EQ(root->Data()->TotalSize, 5100);
    EXPECT_EQ(root->Data()->TotalFiles, names + 1);
    EXPECT_EQ(root->Data()->TotalWastedAt[3], (4096 - 100) + (8192 - 5000));
    const TWalkTotals walk = IndependentWalk(fx.Root(), scan->clusterSize);
    EXPECT_EQ(root->Data()->TotalSize, walk.Bytes);
    EXPECT_EQ(root->Data()->TotalWasted, walk.Wasted);

    // Rescanning any folder that holds a name, or the drive, keeps the file counted once.
    for (const QByteArray& name : c.names) {
      const QByteArray folder = name.left(name.lastIndexOf('/'));
      TTreeNode* node = FindNodeByPath(root, QString::fromUtf8(folder).replace('/', '\\'), true);
      ASSERT_NE(node, nullptr) << folder.constData();
      scan->scanner.RescanFolder(NodePath(node), node);
      EXPECT_EQ(root->Data()->TotalSize, 5100) << "after a rescan of " << folder.constData();
      EXPECT_EQ(root->Data()->TotalFiles, names + 1);
    }
    scan->scanner.RescanFolder(QStringLiteral("T:\\"), root);
    EXPECT_EQ(root->Data()->TotalSize, 5100);

    // With the name that counted it gone, rescans of the folders that hold the other names
    // count it there.
    TTreeNode* owner = nullptr;
    std::vector<TTreeNode*> pending{root};
    while (!pending.empty()) {
      TTreeNode* n = pending.back();
      pending.pop_back();
      for (int i = 0; i < n->Count(); ++i) pending.push_back(n->Child(i));
      if (n->Data() && n->Data()->FilesSize >= 5000) owner = n;
    }
    ASSERT_NE(owner, nullptr);
    const std::optional<QByteArray> ownerHost = DriveToHost(NodePath(owner));
    ASSERT_TRUE(ownerHost.has_value());
    std::vector<QByteArray> others;
    for (const QByteArray& name : c.names) {
      const QByteArray folder = name.left(name.lastIndexOf('/'));
      if (fx.Path(folder) == *ownerHost)
        fx.Remove(name);
      else
        others.push_back(folder);
    }
    if (others.empty()) continue;  // every name was in that folder: the file is gone
    scan->scanner.RescanFolder(NodePath(owner), owner);
    for (const QByteArray& folder : others) {
      TTreeNode* node = FindNodeByPath(root, QString::fromUtf8(folder).replace('/', '\\'), true);
      ASSERT_NE(node, nullptr) << folder.constData();
      scan->scanner.RescanFolder(NodePath(node), node);
    }
    EXPECT_EQ(root->Data()->TotalSize, 5100);
    EXPECT_EQ(root->Data()->TotalSize, IndependentWalk(fx.Root(), scan->clusterSize).Bytes);
  }
}

TEST_F(ScanEngineTest, UnreadableFolderCountsEmptyAndIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to scan as another user";
  constexpr uid_t Nobody = 65534;
  fx.File("open/f", 10);
  fx.File("locked/secret", 5000);
  fx.File("locked/inner/deeper", 7000);
  fx.File("top", 1);
  ASSERT_EQ(::chmod(fx.Root().constData(), 0755), 0);
  ASSERT_EQ(::chmod(fx.Path("locked").constData(), 0700), 0);
  if (::seteuid(Nobody) != 0) GTEST_SKIP() << "cannot take another user's identity here";
  const bool reachable = ::access(fx.Root().constData(), R_OK | X_OK) == 0;
  std::unique_ptr<TScan> scan;
  if (reachable) scan = Scan(2);
  ASSERT_EQ(::seteuid(0), 0);
  if (!reachable) GTEST_SKIP() << "the fixture folder is not reachable for another user";

  TTreeNode* root = scan->Root();
  ASSERT_NE(root->Data(), nullptr);
  EXPECT_EQ(scan->scanner.UnreadableFolders(), 1);
  EXPECT_EQ(scan->scanner.UnreadablePaths(), QStringList{QStringLiteral("T:\\locked\\")});
  TTreeNode* locked = FindChildNode(root, QStringLiteral("locked"), true);
  ASSERT_NE(locked, nullptr);
  ASSERT_NE(locked->Data(), nullptr);  // scanned, as an empty folder
  EXPECT_EQ(locked->Data()->TotalSize, 0);
  EXPECT_EQ(locked->Count(), 0);
  EXPECT_EQ(root->Data()->TotalSize, 11);
  EXPECT_EQ(root->Data()->TotalFolders, 2);

  // Read by someone who may: nothing is missing and nothing is reported.
  scan->scanner.RescanFolder(QStringLiteral("T:\\"), root);
  EXPECT_EQ(scan->scanner.UnreadableFolders(), 0);
  EXPECT_EQ(root->Data()->TotalSize, 12011);
}

TEST_F(ScanEngineTest, PseudoFileSystemDriveIsNotRead) {
  if (PseudoFileSystemAt("/proc").isEmpty()) GTEST_SKIP() << "no proc file system here";
  TDriveScope proc{{{'T', QByteArray("/proc")}}};
  const auto scan = Scan(2);
  ASSERT_NE(scan->Root()->Data(), nullptr);
  EXPECT_EQ(scan->Root()->Count(), 0);
  EXPECT_EQ(scan->Root()->Data()->TotalSize, 0);
  EXPECT_TRUE(scan->scanner.Refusal().contains(QStringLiteral("pseudo file system"))) << scan->scanner.Refusal().toStdString();
  EXPECT_TRUE(PseudoFileSystemRefusal(fx.Root()).isEmpty());
  EXPECT_EQ(PseudoFileSystemAt("/proc/self"), "proc");
}

// The read-ahead alone, with budgets so small that every folder's descriptor is closed and opened
// again by name, and the workers can hardly run ahead.
TEST(ReadAheadTest, TinyBudgetsStillListEveryFolderInWalkOrder) {
  TFixtureTree fx;
  BuildVariedTree(fx);
  const TWalkTotals walk = IndependentWalk(fx.Root(), -1);
  for (int workers : {0, 1, 3}) {
    SCOPED_TRACE(workers);
    TReadAhead::TOptions options;
    options.Workers = workers;
    options.Budget = 1;
    options.FdBudget = 1;
    struct statx st {};
    ASSERT_EQ(::statx(AT_FDCWD, fx.Root().constData(), 0, STATX_TYPE, &st), 0);
    options.DevMajor = st.stx_dev_major;
    options.DevMinor = st.stx_dev_minor;
    TReadAhead reader(::open(fx.Root().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), false, nullptr, options);
    int folders = 0;
    int files = 0;
    struct TLevel {
      TFolderListing* listing;
      uint32_t next;
    };
    std::vector<TLevel> levels{{reader.Root(), 0}};
    while (!levels.empty()) {
      TLevel& top = levels.back();
      if (top.next == 0) files += top.listing->Files.Files + static_cast<int>(top.listing->Linked.size());
      EXPECT_FALSE(top.listing->Unreadable);
      if (top.next < top.listing->Entries.size()) {
        const uint32_t i = top.next++;
        if (top.listing->Entries[i].Kind != TListedEntry::Folder) continue;
        ++folders;
        levels.push_back({reader.Child(top.listing, i), 0});
        continue;
      }
      reader.Release(top.listing);
      levels.pop_back();
    }
    EXPECT_EQ(folders, walk.Folders);
    EXPECT_EQ(files, walk.Files);
  }
}

// Descriptors of folders done with are closed in batches. With the process nearly out of
// descriptors, a batch held back must not make a folder unreadable, and none may stay open after.
TEST(ReadAheadTest, BatchedClosesNeitherExhaustNorLeakDescriptors) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks open descriptors (UBSan tests whether memory is readable through a
  // pipe), so with the process held at its limit on purpose they fail themselves ("invalid vptr",
  // memory that "cannot be printed"). The plain build runs this test.
  GTEST_SKIP() << "needs a process whose runtime opens no descriptors of its own (not under the sanitizers)";
#endif
  TFixtureTree fx;
  int expectedFiles = 0;
  for (int p = 0; p < 12; ++p)
    for (int c = 0; c < 25; ++c) {
      const QByteArray folder = "p" + QByteArray::number(p) + "/c" + QByteArray::number(c);
      fx.Dir(folder);
      for (int f = 0; f < c % 4; ++f, ++expectedFiles) fx.File(folder + "/f" + QByteArray::number(f), 100 * f);
    }
  auto openFds = [] {
    std::vector<int> fds;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) fds.push_back(name.toInt());
    std::sort(fds.begin(), fds.end());
    return fds;
  };
  struct statx st {};
  ASSERT_EQ(::statx(AT_FDCWD, fx.Root().constData(), 0, STATX_TYPE, &st), 0);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Twelve descriptors left run out before a batch is full; with 36, full batches are closed by
  // one thread while another runs out.
  for (const auto& [workers, left] : std::vector<std::pair<int, int>>{{0, 12}, {1, 12}, {3, 12}, {1, 36}, {3, 36}}) {
    SCOPED_TRACE(testing::Message() << workers << " workers, " << left << " descriptors left");
    const std::vector<int> before = openFds();
    // The holes below the highest descriptor in use are filled first.
    const int highest = before.back();
    std::vector<int> fillers;
    for (int hole = highest + 1 - static_cast<int>(before.size()); hole > 0; --hole) fillers.push_back(::dup(0));
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(highest + 1 + left);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    int folders = 0;
    int files = 0;
    int unreadable = 0;
    {
      TReadAhead::TOptions options;
      options.Workers = workers;
      options.FdBudget = 4;
      options.KeepFiles = true;
      options.DevMajor = st.stx_dev_major;
      options.DevMinor = st.stx_dev_minor;
      TReadAhead reader(::open(fx.Root().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), false, nullptr, options);
      std::vector<std::pair<TFolderListing*, uint32_t>> levels{{reader.Root(), 0}};
      while (!levels.empty()) {
        auto& [listing, next] = levels.back();
        if (next == 0) {
          files += static_cast<int>(listing->Linked.size());
          unreadable += listing->Unreadable;
        }
        if (next < listing->Entries.size()) {
          const uint32_t i = next++;
          if (listing->Entries[i].Kind != TListedEntry::Folder) continue;
          ++folders;
          levels.push_back({reader.Child(listing, i), 0});
          continue;
        }
        reader.Release(listing);
        levels.pop_back();
      }
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    for (int fd : fillers) ::close(fd);
    EXPECT_EQ(folders, 12 + 12 * 25);
    EXPECT_EQ(files, expectedFiles);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(openFds(), before);
  }
}

}  // namespace
