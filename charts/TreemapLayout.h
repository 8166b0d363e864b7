#pragma once
// The treemap of a folder: its subtree as nested rectangles, each subfolder a rectangle whose area
// is its share of its parent's size (the figure the pie uses), the files of each folder one tile
// of their own, or (when a file source is given and the folder's rectangle is large enough) one
// tile per file, read from the disk on demand. Squarified layout (Bruls, Huizing and van Wijk, 2000): each row of rectangles is
// laid along the shorter side of what is left, and a rectangle joins the row only while that
// does not worsen the row's worst aspect ratio. Widget-free: the page, the pictures and the tests
// use the same tiles.

#include "charts/BlockVector.h"

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ITreemapFileSource;
class TTreeNode;

// The squarified rectangles of sizes (sorted largest first by the caller, all > 0) in rect; the
// areas are in proportion to the sizes and fill the rectangle. Items whose share is below
// minArea square pixels at the end of the list are left out (their rectangles are empty).
std::vector<QRectF> SquarifyRects(const std::vector<double>& sizes, const QRectF& rect, double minArea = 0);

struct TTreemapSettings {
  // Tiles measure size plus wasted space rather than size alone (as the pie's setting).
  bool IncludeWasted = false;
  // The cluster-size selector's index the wasted figures are taken at.
  int32_t ClusterIndex = 0;
  // A folder tile is divided into its subfolders only while the room inside its frame is at least
  // this many pixels in both directions.
  int MinDivide = 4;
  // Height of the name strip at the top of a folder tile that is divided (0: none); only tiles at
  // least three strips high get one.
  int HeaderHeight = 0;
  // Pixels of frame on each side of a divided folder tile (at least 1).
  int Frame = 1;
  // A tile needs at least this many whole pixels in both directions to be shown; what is
  // smaller leaves its parent's colour (at least 1).
  int MinTile = 2;
  // Where the files of a folder are read from when its files get tiles of their own; null: the
  // files of a folder are always one tile.
  ITreemapFileSource* FileSource = nullptr;
  // The room a folder's files need (both directions, in pixels) to be shown one by one.
  int MinFilesDivide = 24;
  // Keep each tile's exact rectangle in TTreemap::Areas (for checking the layout).
  bool KeepAreas = false;
};

// A tile's whole pixels in 16 bits a side (a map is at most TreemapMaxSide pixels a side); reads
// as the QRect it stands for.
struct TTilePixels {
  int16_t X = 0;
  int16_t Y = 0;
  int16_t W = 0;
  int16_t H = 0;

  TTilePixels() = default;
  TTilePixels(const QRect& r)  // NOLINT(google-explicit-constructor): a QRect's stand-in
      : X(static_cast<int16_t>(r.x())), Y(static_cast<int16_t>(r.y())), W(static_cast<int16_t>(r.width())),
        H(static_cast<int16_t>(r.height())) {}
  operator QRect() const { return QRect(X, Y, W, H); }  // NOLINT(google-explicit-constructor)

  int x() const { return X; }
  int y() const { return Y; }
  int left() const { return X; }
  int top() const { return Y; }
  int width() const { return W; }
  int height() const { return H; }
  int right() const { return X + W - 1; }
  int bottom() const { return Y + H - 1; }
  QPoint center() const { return QRect(*this).center(); }
  bool contains(QPoint p) const { return p.x() >= X && p.x() < X + W && p.y() >= Y && p.y() < Y + H; }
  bool contains(const QRect& r) const { return QRect(*this).contains(r); }
  bool intersects(const QRect& r) const { return QRect(*this).intersects(r); }
  QRect adjusted(int x1, int y1, int x2, int y2) const { return QRect(*this).adjusted(x1, y1, x2, y2); }
  bool operator==(const TTilePixels&) const = default;
  friend bool operator==(const TTilePixels& a, const QRect& b) { return QRect(a) == b; }
};

// The largest side of a map, and the deepest tile it divides: what a tile can hold.
inline constexpr int TreemapMaxSide = 32767;
inline constexpr int TreemapMaxDepth = 8191;

// One tile, kept small (a map holds up to one tile a pixel): the exact rectangle and the room
// for the children are not stored (see TTreemap::Areas and TTreemap::Content), a file's name is
// in the map's side table.
struct TTreemapTile {
  // Where the tile lies as whole pixels (edges rounded from the exact rectangle, so that
  // neighbours share their edges and never overlap).
  TTilePixels Pixels;
  // The figure the area stands for, and the bytes alone.
  int64_t Value = 0;
  int64_t Bytes = 0;
  // The folder, or for a files tile (and a file's tile) the folder whose own files it stands for.
  TTreeNode* Node = nullptr;
  int32_t Parent = -1;
  // A divided tile: where its children begin (they follow one another in Tiles). A file's tile,
  // which is never divided: its name's index in TTreemap::FileNameEnds. Else -1.
  int32_t Link = -1;
  int32_t ChildCount = 0;
  uint16_t Depth : 13 = 0;
  bool Files : 1 = false;
  // One file of Node (or the rest of its files, see FileName).
  bool File : 1 = false;
  bool HasHeader : 1 = false;

  int32_t FirstChild() const { return ChildCount > 0 ? Link : -1; }
  int32_t FileName() const { return File ? Link : -1; }
};
static_assert(sizeof(TTreemapTile) <= 48, "a map holds up to a tile a pixel: keep the tile small");

struct TTreemap {
  // Tiles[0] is the folder itself (when there is anything to map); children follow their parent
  // breadth-first.
  TBlockVector<TTreemapTile> Tiles;
  // The names of the file tiles, one after another as host bytes (see FileName): a map may
  // have thousands.
  std::string FileNameBytes;
  std::vector<uint32_t> FileNameEnds;
  // The exact rectangle of each tile (same index as Tiles); only filled when the settings ask
  // for it (KeepAreas).
  std::vector<QRectF> Areas;
  QSize Size;
  // Why the map is empty ("This folder holds no bytes."), else empty.
  QString Note;
  int MaxDepth = 0;
  // The frame and name strip the divided tiles were laid out with.
  int Frame = 1;
  int HeaderHeight = 0;

  bool Empty() const { return Tiles.empty(); }
  // The deepest tile under the point, or -1.
  int TileAt(QPoint p) const;
  // The path of tiles from the root down to tile i.
  std::vector<int> Ancestry(int i) const;
  // Where a divided tile's children lie (inside the frame and below the name strip); empty when
  // the tile is not divided.
  QRect Content(const TTreemapTile& tile) const;
  // A file tile's name, else empty.
  QString FileName(const TTreemapTile& tile) const;
};

// Lays out a treemap a few tiles at a time, breadth-first, so that a large map can be built in
// slices between other work: tiles below Finished() are final (divided or not), later ones may
// still be divided. The node's subtree must not lose folders while the builder runs, and map
// must stay where it is (it is filled in place).
class TTreemapBuilder {
public:
  TTreemapBuilder(TTreemap& map, TTreeNode& node, QSize size, const TTreemapSettings& settings);
  ~TTreemapBuilder();
  TTreemapBuilder(const TTreemapBuilder&) = delete;
  TTreemapBuilder& operator=(const TTreemapBuilder&) = delete;

  // Divides the next tiles until all are done or budgetNs nanoseconds have passed (at least
  // one tile each call); true when the map is complete.
  bool Step(int64_t budgetNs);
  bool Done() const;
  size_t Finished() const;

private:
  class TImpl;
  std::unique_ptr<TImpl> impl_;
};

inline constexpr char TreemapEmptyNote[] = "This folder holds no bytes: there is nothing to map.";
inline constexpr char TreemapNotScannedNote[] = "This folder has not been scanned yet.";

// The settings of a map laid out in device pixels at the ratio dpr (device pixels to the
// screen's own): the least tile and the room a tile needs to be divided measure the same on the
// screen at every scaling, so that a map at 200% shows the same tiles as at 100%, only sharper
// (frames stay one device pixel thin).
TTreemapSettings TreemapSettingsAtScale(const TTreemapSettings& settings, double dpr);

// The treemap of node's subtree in a picture of size pixels.
TTreemap BuildTreemap(TTreeNode& node, QSize size, const TTreemapSettings& settings = {});

// The drive path a tile stands for: the folder's path, for a files tile followed by the files
// caption ("C:\usr (Files in this folder)"), for a file's tile the file's path.
QString TreemapTilePath(const TTreemap& map, const TTreemapTile& tile);
// The name written on a tile: the folder's or the file's name, or the files caption.
QString TreemapTileName(const TTreemap& map, const TTreemapTile& tile);
