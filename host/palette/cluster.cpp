// The clustering: a weighted median cut refined by k-means, in the device's
// matching space (linear bytes, squared distance).
#include <algorithm>

#include "internal.h"

namespace scene_palette {

namespace {

double Distance2(const double a[3], const double b[3]) {
  const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

struct Box {
  int first, last;  // into the order
  double error;     // weighted squared distance to the box's mean
};

void BoxMean(const std::vector<Sample>& s, const std::vector<int>& order, const Box& box, double mean[3]) {
  double sum[3] = {0, 0, 0}, w = 0;
  for (int i = box.first; i < box.last; ++i) {
    const Sample& x = s[order[i]];
    for (int ch = 0; ch < 3; ++ch) sum[ch] += x.rgb[ch] * x.weight;
    w += x.weight;
  }
  for (int ch = 0; ch < 3; ++ch) mean[ch] = sum[ch] / w;
}

double BoxError(const std::vector<Sample>& s, const std::vector<int>& order, const Box& box) {
  double mean[3];
  BoxMean(s, order, box, mean);
  double error = 0;
  for (int i = box.first; i < box.last; ++i) error += s[order[i]].weight * Distance2(s[order[i]].rgb, mean);
  return error;
}

int NearestCentre(const std::vector<Centre>& centres, const double rgb[3], double* distance) {
  int best = 0;
  double bestDistance = Distance2(centres[0].data(), rgb);
  for (size_t c = 1; c < centres.size(); ++c) {
    const double d = Distance2(centres[c].data(), rgb);
    if (d < bestDistance) best = static_cast<int>(c), bestDistance = d;
  }
  *distance = bestDistance;
  return best;
}

}  // namespace

// Median cut: the box with the largest error splits across its widest
// channel at the weighted median, until there are `count` boxes.
std::vector<Centre> MedianCut(const std::vector<Sample>& s, int count) {
  std::vector<int> order(s.size());
  for (size_t i = 0; i < s.size(); ++i) order[i] = static_cast<int>(i);
  std::vector<Box> boxes = {{0, static_cast<int>(s.size()), 0}};
  boxes[0].error = BoxError(s, order, boxes[0]);
  while (static_cast<int>(boxes.size()) < count) {
    int widest = -1;
    for (size_t b = 0; b < boxes.size(); ++b)
      if (boxes[b].last - boxes[b].first > 1 && (widest < 0 || boxes[b].error > boxes[widest].error))
        widest = static_cast<int>(b);
    if (widest < 0 || boxes[widest].error <= 0) break;
    Box box = boxes[widest];
    double mean[3], spread[3] = {0, 0, 0};
    BoxMean(s, order, box, mean);
    for (int i = box.first; i < box.last; ++i)
      for (int ch = 0; ch < 3; ++ch) spread[ch] += s[order[i]].weight * (s[order[i]].rgb[ch] - mean[ch]) * (s[order[i]].rgb[ch] - mean[ch]);
    const int ch = spread[0] >= spread[1] && spread[0] >= spread[2] ? 0 : spread[1] >= spread[2] ? 1 : 2;
    std::sort(order.begin() + box.first, order.begin() + box.last, [&](int a, int b) {
      return s[a].rgb[ch] != s[b].rgb[ch] ? s[a].rgb[ch] < s[b].rgb[ch] : a < b;
    });
    double half = 0, seen = 0;
    for (int i = box.first; i < box.last; ++i) half += s[order[i]].weight;
    half /= 2;
    int cut = box.first + 1;
    for (int i = box.first; i < box.last - 1; ++i) {
      seen += s[order[i]].weight;
      cut = i + 1;
      if (seen >= half) break;
    }
    Box low = {box.first, cut, 0}, high = {cut, box.last, 0};
    low.error = BoxError(s, order, low);
    high.error = BoxError(s, order, high);
    boxes[widest] = low;
    boxes.push_back(high);
  }
  std::vector<Centre> centres;
  for (const Box& box : boxes) {
    double mean[3];
    BoxMean(s, order, box, mean);
    centres.push_back({mean[0], mean[1], mean[2]});
  }
  return centres;
}

// Weighted k-means from the median cut: the device picks the nearest entry
// in this same space, so each sample's entry is the one it will be drawn with.
void Refine(const std::vector<Sample>& s, std::vector<Centre>* centres, int rounds) {
  const int k = static_cast<int>(centres->size());
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> sum(static_cast<size_t>(k) * 4, 0.0);
    int farthest = -1;
    double farthestError = -1;
    for (size_t i = 0; i < s.size(); ++i) {
      double d;
      const int c = NearestCentre(*centres, s[i].rgb, &d);
      for (int ch = 0; ch < 3; ++ch) sum[c * 4 + ch] += s[i].rgb[ch] * s[i].weight;
      sum[c * 4 + 3] += s[i].weight;
      if (s[i].weight * d > farthestError) farthestError = s[i].weight * d, farthest = static_cast<int>(i);
    }
    for (int c = 0; c < k; ++c) {
      const double w = sum[c * 4 + 3];
      if (w > 0) {
        for (int ch = 0; ch < 3; ++ch) (*centres)[c][ch] = sum[c * 4 + ch] / w;
      } else if (farthest >= 0) {
        // An entry nobody uses moves to the worst-served colour.
        for (int ch = 0; ch < 3; ++ch) (*centres)[c][ch] = s[farthest].rgb[ch];
        farthest = -1;
      }
    }
  }
}

}  // namespace scene_palette
