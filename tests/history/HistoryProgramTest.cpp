// korvane-scan's history and ncdu options, run as a program, with ncdu and gdu beside it.

#include "history/NcduReader.h"
#include "tests/support/Fixture.h"
#include "tests/support/PgServer.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

struct TRun {
  int ExitCode = -1;
  QByteArray Out;
  QByteArray Err;
};

TRun RunTool(const QString& program, const QStringList& args, const QMap<QString, QString>& env = {}) {
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.remove(QStringLiteral("KORVANE_HISTORY"));
  for (auto it = env.begin(); it != env.end(); ++it) e.insert(it.key(), it.value());
  p.setProcessEnvironment(e);
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(program, args);
  TRun run;
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return run;
  }
  run.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.Out = p.readAllStandardOutput();
  run.Err = p.readAllStandardError();
  return run;
}

TRun Scan(const QStringList& args, const QMap<QString, QString>& env = {}) {
  return RunTool(QStringLiteral(KORVANE_SCAN_PROGRAM), args, env);
}

std::map<QByteArray, QByteArray> Values(const QByteArray& out) {
  std::map<QByteArray, QByteArray> values;
  for (const QByteArray& line : out.split('\n'))
    if (const qsizetype colon = line.indexOf(": "); colon > 0 && line.left(colon) != "largest")
      values[line.left(colon)] = line.mid(colon + 2);
  return values;
}

QList<QByteArray> Lines(const QByteArray& out) {
  QList<QByteArray> lines = out.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Saves, lists and compares through the program against one store.
void SaveListCompare(const QString& store, const QMap<QString, QString>& env) {
  TFixtureTree fx;
  fx.File("docs/a.txt", 1000);
  fx.File("docs/old/b.txt", 300);
  fx.File("music/live/c.flac", 5000);
  fx.File("same/d", 7);
  const QString root = QString::fromLocal8Bit(fx.Root());
  const QStringList storeArgs = store.isEmpty() ? QStringList() : QStringList{QStringLiteral("--store"), store};

  const TRun first = Scan(QStringList{QStringLiteral("--save")} + storeArgs + QStringList{root}, env);
  ASSERT_EQ(first.ExitCode, 0) << first.Err.constData();
  const auto v1 = Values(first.Out);
  EXPECT_EQ(v1.at("bytes"), "6307");  // the usual output is all there
  EXPECT_TRUE(first.Out.contains("\nlargest: 5000 "));
  ASSERT_TRUE(Lines(first.Out).last().startsWith("snapshot: ")) << first.Out.constData();
  const QByteArray id1 = v1.at("snapshot");
  const QByteArray drive = v1.at("path");  // "Z:\" or the like

  fx.File("docs/a.txt", 1500);
  fx.Remove("docs/old");
  fx.File("new/deep/e", 42);
  // --store after the folder is taken too.
  const TRun second = Scan(QStringList{QStringLiteral("--save"), root} + storeArgs, env);
  ASSERT_EQ(second.ExitCode, 0) << second.Err.constData();
  const QByteArray id2 = Values(second.Out).at("snapshot");
  EXPECT_NE(id1, id2);

  const TRun history = Scan(QStringList{QStringLiteral("--history")} + storeArgs + QStringList{root}, env);
  ASSERT_EQ(history.ExitCode, 0) << history.Err.constData();
  const QList<QByteArray> rows = Lines(history.Out);
  ASSERT_EQ(rows.size(), 2) << history.Out.constData();
  const QList<QByteArray> newest = rows[0].split('\t');
  ASSERT_EQ(newest.size(), 5);
  EXPECT_EQ(newest[0], id2);
  EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(newest[1]), Qt::ISODate).isValid()) << newest[1].constData();
  EXPECT_TRUE(newest[1].endsWith('Z'));
  EXPECT_EQ(newest[3], fx.Root());
  EXPECT_EQ(newest[4], "6549");
  EXPECT_EQ(rows[1].split('\t')[0], id1);
  EXPECT_EQ(rows[1].split('\t')[4], "6307");
  // Another folder has no history.
  const TRun none = Scan(QStringList{QStringLiteral("--history"), QStringLiteral("/nonexistent-x")} + storeArgs, env);
  EXPECT_EQ(none.ExitCode, 0);
  EXPECT_TRUE(none.Out.isEmpty());

  const QByteArray d = drive.endsWith('\\') ? drive : drive + '\\';
  const QList<QByteArray> expected = {
      "gone: -300 " + d + "docs\\old",
      "change: +242 " + drive,
      "change: +200 " + d + "docs",
      "new: +42 " + d + "new",
      "new: +42 " + d + "new\\deep",
      "total-change: +242",
  };
  const TRun compare = Scan(QStringList{QStringLiteral("--compare"), id1, id2} + storeArgs, env);
  ASSERT_EQ(compare.ExitCode, 0) << compare.Err.constData();
  EXPECT_EQ(Lines(compare.Out), expected);
  // Against a new scan of the folder, named or taken from the snapshot.
  const TRun fresh = Scan(QStringList{QStringLiteral("--compare"), id1, root} + storeArgs, env);
  ASSERT_EQ(fresh.ExitCode, 0) << fresh.Err.constData();
  EXPECT_EQ(Lines(fresh.Out), expected);
  const TRun implied = Scan(storeArgs + QStringList{QStringLiteral("--compare"), id1}, env);
  ASSERT_EQ(implied.ExitCode, 0) << implied.Err.constData();
  EXPECT_EQ(Lines(implied.Out), expected);
  const TRun back = Scan(QStringList{QStringLiteral("--compare"), id2, id1} + storeArgs, env);
  EXPECT_EQ(Lines(back.Out).last(), "total-change: -242");

  const TRun missing = Scan(QStringList{QStringLiteral("--compare"), QStringLiteral("999999")} + storeArgs, env);
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_TRUE(missing.Err.contains("no snapshot 999999")) << missing.Err.constData();
}

TEST(HistoryProgramTest, SaveHistoryCompareWithSqlite) {
  QTemporaryDir data;
  // The default store under XDG_DATA_HOME, and one named by KORVANE_HISTORY.
  SaveListCompare({}, {{QStringLiteral("XDG_DATA_HOME"), data.path()}});
  EXPECT_TRUE(QFile::exists(data.filePath(QStringLiteral("korvane/history.sqlite"))));
  SaveListCompare({}, {{QStringLiteral("KORVANE_HISTORY"), data.filePath(QStringLiteral("other.db"))}});
  EXPECT_TRUE(QFile::exists(data.filePath(QStringLiteral("other.db"))));
}

TEST(HistoryProgramTest, SaveHistoryCompareWithPostgresql) {
  TPgServer& pg = TPgServer::Shared();
  if (!pg.Running()) GTEST_SKIP() << "no PostgreSQL server could be started: " << pg.Error().toStdString();
  const QString url = pg.NewDatabase(QStringLiteral("prog%1").arg(::getpid()));
  ASSERT_FALSE(url.isEmpty()) << pg.Error().toStdString();
  SaveListCompare(url, {});
}

TEST(HistoryProgramTest, BadArgumentsAndUnusableStores) {
  TFixtureTree fx;
  const QString root = QString::fromLocal8Bit(fx.Root());
  const QStringList bad[] = {
      {"--history", "--compare", "1"},
      {"--compare"},
      {"--compare", "x1"},
      {"--compare", "1", "2", "3"},
      {"--export-ncdu", root},
      {"--export-ncdu", "f.json", root, "--store", "x.db"},
      {"--store", "x.db", root},
      {"--save", "--store"},
      {"--history", "a", "b"},
  };
  for (const QStringList& args : bad) {
    const TRun run = Scan(args);
    EXPECT_EQ(run.ExitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(run.Err.contains("usage")) << args.join(' ').toStdString();
  }
  const TRun password = Scan({"--history", "--store", "postgresql://u:hunter2@localhost/db"});
  EXPECT_EQ(password.ExitCode, 1);
  EXPECT_TRUE(password.Err.contains(".pgpass")) << password.Err.constData();
  const TRun newer = [&] {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("h.db"));
    EXPECT_EQ(Scan({"--save", "--store", file, root}).ExitCode, 0);
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
      db.setDatabaseName(file);
      EXPECT_TRUE(db.open());
      EXPECT_TRUE(QSqlQuery(db).exec(QStringLiteral("UPDATE korvane_schema SET version = 7")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    return Scan({"--history", "--store", file});
  }();
  EXPECT_EQ(newer.ExitCode, 1);
  EXPECT_TRUE(newer.Err.contains("newer")) << newer.Err.constData();
  // A save that cannot be stored says so after the usual output, and fails.
  const TRun unstorable = Scan({"--save", "--store", "/proc/no/h.db", root});
  EXPECT_EQ(unstorable.ExitCode, 1);
  EXPECT_TRUE(unstorable.Out.contains("bytes: "));
  EXPECT_FALSE(unstorable.Out.contains("snapshot: "));
  EXPECT_TRUE(unstorable.Err.contains("/proc/no")) << unstorable.Err.constData();
}

// The totals an export gives, as the reader adds them up.
struct TTotals {
  int64_t Bytes = -1;
  int64_t Files = -1;
  int64_t Folders = -1;
};
TTotals TotalsOf(const QString& file) {
  const TNcduScan scan = ReadNcduFile(file);
  EXPECT_TRUE(scan.Complete) << file.toStdString() << ": " << scan.Error.toStdString();
  if (scan.Folders.empty()) return {};
  return {scan.Folders[0].Size, scan.Folders[0].TotalFiles, scan.Folders[0].TotalFolders};
}

TEST(HistoryProgramTest, NcduExportsOfNcduGduAndOursAgreeWithTheScan) {
  TFixtureTree fx;
  fx.File("a/one", 5000);
  fx.File("a/b/two", 1);
  fx.File(QByteArray("odd \"name\"\\ \x01\xff/three"), 77);
  fx.File("big", 3LL << 32);
  fx.Symlink("a/one", "link");
  ASSERT_EQ(::link(fx.Path("a/one").constData(), fx.Path("a/b/hard").constData()), 0);
  fx.Dir("empty");
  const QString root = QString::fromLocal8Bit(fx.Root());
  const TRun scan = Scan({root});
  ASSERT_EQ(scan.ExitCode, 0);
  const auto v = Values(scan.Out);
  const TTotals expected{v.at("bytes").toLongLong(), v.at("files").toLongLong(), v.at("folders").toLongLong()};

  QTemporaryDir out;
  const QString ours = out.filePath(QStringLiteral("ours.json"));
  const TRun exported = Scan({"--export-ncdu", ours, root});
  ASSERT_EQ(exported.ExitCode, 0) << exported.Err.constData();
  EXPECT_EQ(Values(exported.Out).at("bytes").toLongLong(), expected.Bytes);
  const TTotals read = TotalsOf(ours);
  EXPECT_EQ(read.Bytes, expected.Bytes);
  EXPECT_EQ(read.Files, expected.Files);
  EXPECT_EQ(read.Folders, expected.Folders);
  // To standard output, the same.
  const TRun piped = Scan({"--export-ncdu", "-", root});
  ASSERT_EQ(piped.ExitCode, 0);
  const TNcduScan fromPipe = ReadNcduExport(std::string_view(piped.Out.constData(), static_cast<size_t>(piped.Out.size())));
  EXPECT_TRUE(fromPipe.Complete) << fromPipe.Error.toStdString();
  EXPECT_EQ(fromPipe.Folders.size(), static_cast<size_t>(expected.Folders + 1));

  struct TTool {
    const char* Name;
    QStringList Args;
  };
  const QString ncduFile = out.filePath(QStringLiteral("ncdu.json"));
  const QString gduFile = out.filePath(QStringLiteral("gdu.json"));
  const QString again = out.filePath(QStringLiteral("ncdu-of-ours.json"));
  const TTool tools[] = {
      {"ncdu", {"-x", "-o", ncduFile, root}},
      {"gdu", {"-n", "-o", gduFile, root}},
      // ncdu reads our export and writes it out again.
      {"ncdu", {"-f", ours, "-o", again}},
  };
  const QString files[] = {ncduFile, gduFile, again};
  for (size_t i = 0; i < 3; ++i) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tools[i].Name)).isEmpty()) {
      ADD_FAILURE() << tools[i].Name << " is not installed (Debian package " << tools[i].Name << ")";
      continue;
    }
    const TRun run = RunTool(QString::fromLatin1(tools[i].Name), tools[i].Args);
    ASSERT_EQ(run.ExitCode, 0) << tools[i].Name << ": " << run.Err.constData();
    const TTotals t = TotalsOf(files[i]);
    EXPECT_EQ(t.Files, expected.Files) << files[i].toStdString();
    EXPECT_EQ(t.Folders, expected.Folders) << files[i].toStdString();
    // gdu lists a file with several names at each name with its bytes; the others count them once.
    EXPECT_EQ(t.Bytes, expected.Bytes + (i == 1 ? 5000 : 0)) << files[i].toStdString();
  }
  // gdu opens ours too.
  const TRun gduReads = RunTool(QStringLiteral("gdu"), {"-n", "-f", ours});
  EXPECT_EQ(gduReads.ExitCode, 0) << gduReads.Err.constData();
  EXPECT_TRUE(gduReads.Out.contains("/a")) << gduReads.Out.constData();
  // ncdu kept our odd name byte for byte.
  const TNcduScan back = ReadNcduFile(again);
  bool found = false;
  for (const TNcduFolder& f : back.Folders) found |= f.Name == QByteArray("odd \"name\"\\ \x01\xff");
  EXPECT_TRUE(found);
}

}  // namespace
