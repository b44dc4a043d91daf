// Nearest palette colour: an octree over the linear colour cube, grown only
// where queries land. A split keeps in each child only the candidates that can
// still be nearest somewhere in its box. The pruning order and the linear
// search's first-wins rule decide ties, so both follow one fixed order.
#include <cstring>

#include "../entry/alloc.h"
#include "internal.h"

// The first word tells the forms apart: a leaf's count is at least 1, an
// inner node's is 0.
struct ColourTreeNode {
  int32_t count;
};

namespace {

struct TreeLeaf : ColourTreeNode {
  uint8_t* candidates;  // count palette indices, stored right after the record
};

struct TreeInner : ColourTreeNode {
  ColourTreeNode* child[8];  // bit 0 red, bit 1 green, bit 2 blue: upper half
};

constexpr int kDepthBudget = 8;  // 256 halves to 1 in eight splits
constexpr int kLeafLimit = 8;    // leaves with more candidates split

// A channel covers min..max - 1.
struct Box {
  int min[3];
  int max[3];
};

TreeLeaf* NewLeaf(const uint8_t* candidates, int count) {
  TreeLeaf* leaf = static_cast<TreeLeaf*>(DriverAlloc(sizeof(TreeLeaf) + count));
  if (!leaf) return nullptr;
  leaf->count = count;
  leaf->candidates = reinterpret_cast<uint8_t*>(leaf + 1);
  std::memcpy(leaf->candidates, candidates, count);
  return leaf;
}

void FreeTree(ColourTreeNode* node) {
  if (!node) return;
  if (node->count == 0) {
    TreeInner* inner = static_cast<TreeInner*>(node);
    for (ColourTreeNode* child : inner->child) FreeTree(child);
  }
  DriverFree(node);
}

bool MaskBit(int index) { return (gColour.matchMask[index >> 5] >> (index & 31)) & 1; }

// Which child of the box holds the query, narrowing the box to it.
int EnterChild(Box* box, const int* query) {
  int k = 0;
  for (int ch = 0; ch < 3; ++ch) {
    int mid = (box->min[ch] + box->max[ch]) >> 1;
    if (query[ch] >= mid) {
      k |= 1 << ch;
      box->min[ch] = mid;
    } else {
      box->max[ch] = mid;
    }
  }
  return k;
}

Box ChildBox(const Box& box, int k) {
  Box child = box;
  for (int ch = 0; ch < 3; ++ch) {
    int mid = (box.min[ch] + box.max[ch]) >> 1;
    if (k & (1 << ch))
      child.min[ch] = mid;
    else
      child.max[ch] = mid;
  }
  return child;
}

// Drops the candidates that cannot be nearest anywhere in the box. For c and d,
// diff * (2x - sum) is how much nearer d is than c in one channel's squared
// distance at x; its extremes over the box decide. Removals move the last
// candidate forward, which is why the order matters.
int Prune(uint8_t* a, int count, const Box& box) {
  int p = 0;
  int end = count;
  while (p < end) {
    const uint8_t* c = gColour.linear[a[p]];
    bool removedC = false;
    for (int q = end - 1; q > p; --q) {
      const uint8_t* d = gColour.linear[a[q]];
      int lo = 0;
      int hi = 0;
      for (int ch = 0; ch < 3; ++ch) {
        int diff = d[ch] - c[ch];
        int sum = c[ch] + d[ch];
        int atMin = diff * (2 * box.min[ch] - sum);
        int atMax = diff * (2 * box.max[ch] - 2 - sum);
        lo += diff >= 0 ? atMin : atMax;
        hi += diff >= 0 ? atMax : atMin;
      }
      if (lo >= 0) {  // d at least as near everywhere: c goes
        a[p] = a[end - 1];
        --end;
        removedC = true;
        break;
      }
      if (hi <= 0) {  // d never nearer: d goes
        a[q] = a[end - 1];
        --end;
      }
    }
    if (!removedC) ++p;
  }
  return end;
}

// Eight pruned children, or null with nothing left allocated.
TreeInner* SplitLeaf(const TreeLeaf* leaf, const Box& box) {
  TreeInner* inner = static_cast<TreeInner*>(DriverAlloc(sizeof(TreeInner)));
  if (!inner) return nullptr;
  inner->count = 0;
  for (int k = 0; k < 8; ++k) {
    uint8_t copy[256];
    std::memcpy(copy, leaf->candidates, leaf->count);
    int kept = Prune(copy, leaf->count, ChildBox(box, k));
    inner->child[k] = NewLeaf(copy, kept);
    if (!inner->child[k]) {
      for (int made = 0; made < k; ++made) DriverFree(inner->child[made]);
      DriverFree(inner);
      return nullptr;
    }
  }
  return inner;
}

// Sum over the channels of (2q - c - b)(b - c) = |q - c|^2 - |q - b|^2:
// negative exactly when c is strictly nearer than b.
int Compare(const uint8_t* b, const uint8_t* c, const int* query) {
  int value = 0;
  for (int ch = 0; ch < 3; ++ch) value += (2 * query[ch] - c[ch] - b[ch]) * (b[ch] - c[ch]);
  return value;
}

int SearchLeaf(const TreeLeaf* leaf, const int* query) {
  int best = leaf->candidates[0];
  for (int i = 1; i < leaf->count; ++i) {
    int c = leaf->candidates[i];
    if (Compare(gColour.linear[best], gColour.linear[c], query) < 0) best = c;
  }
  return best;
}

}  // namespace

int NearestColour(int red, int green, int blue) {
  if (!gColour.tree) return -1;
  const int query[3] = {red, green, blue};
  Box box = {{0, 0, 0}, {256, 256, 256}};
  int budget = kDepthBudget;
  ColourTreeNode** slot = &gColour.tree;
  while ((*slot)->count == 0 && budget > 0) {
    --budget;
    slot = &static_cast<TreeInner*>(*slot)->child[EnterChild(&box, query)];
  }
  while (budget > 0 && (*slot)->count > kLeafLimit) {
    TreeInner* inner = SplitLeaf(static_cast<TreeLeaf*>(*slot), box);
    if (!inner) break;  // answered from the unsplit leaf; the tree is as it was
    --budget;
    DriverFree(*slot);
    *slot = inner;
    slot = &inner->child[EnterChild(&box, query)];
  }
  return SearchLeaf(static_cast<TreeLeaf*>(*slot), query);
}

int SLOT NearestColourRgb(const uint8_t* rgb) {
  if (!rgb) return -1;
  return NearestColour(rgb[0], rgb[1], rgb[2]);
}

void ReleaseColourMatching() {
  FreeTree(gColour.tree);
  gColour.tree = nullptr;
}

bool ResetColourMatching() {
  RebuildGammaTables();
  // Linear colours are taken now, so palette changes wait for the next reset.
  uint8_t linear[256][4];
  uint8_t candidates[256];
  int count = 0;
  for (int i = 0; i < 256; ++i) {
    linear[i][0] = gColour.gammaTable[gColour.palette.red[i]];
    linear[i][1] = gColour.gammaTable[gColour.palette.green[i]];
    linear[i][2] = gColour.gammaTable[gColour.palette.blue[i]];
    linear[i][3] = 0;
    if (!MaskBit(i)) continue;
    bool duplicate = false;
    for (int j = 0; j < count && !duplicate; ++j) duplicate = std::memcmp(linear[candidates[j]], linear[i], 3) == 0;
    if (!duplicate) candidates[count++] = static_cast<uint8_t>(i);
  }
  // Without memory for the new root the tree and the colours it was grown
  // for stay: still a right answer for the palette they were taken from.
  TreeLeaf* root = count > 0 ? NewLeaf(candidates, count) : nullptr;
  if (count > 0 && !root) return false;
  ReleaseColourMatching();
  std::memcpy(gColour.linear, linear, sizeof linear);
  gColour.tree = root;
  return true;
}

int SetMatchState(int index, int state) {
  if (state != 1 && state != 2) return -1;
  index &= 255;
  uint32_t bit = 1u << (index & 31);
  if (state == 2)
    gColour.matchMask[index >> 5] |= bit;
  else
    gColour.matchMask[index >> 5] &= ~bit;
  return index;
}

int GetMatchState(int index) { return MaskBit(index & 255) ? 2 : 1; }
