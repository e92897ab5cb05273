// SPDX-License-Identifier: GPL-3.0-or-later
// The m-array of a data set: releases and next captures by site, occasion and group.
#pragma once

#include <vector>

#include "common/types.hpp"

namespace tallix::data {

// Releases and first recaptures of every group, all groups at once. With s sites,
// K occasions and g groups (indices 0-based here, occasions and sites printed 1-based):
//   R(a, i, l)          animals of group l released in site a at occasion i (i < K-1);
//   m(a, b, i, j, l)    of these, animals whose next capture is at occasion j+1, in site b
//                       (only j >= i can be nonzero);
//   never(a, i, l)      R(a, i, l) - sum over b, j of m(a, b, i, j, l).
// Each array is stored as one column with its first index running fastest. Values are
// whole numbers >= 0 held as doubles. With K <= 1 or s = 0 the arrays are empty.
struct MArray {
  int s = 0;  // sites
  int K = 0;  // occasions
  int g = 0;  // groups
  std::vector<double> R, m, never;

  int releases() const { return K > 1 ? K - 1 : 0; }  // release occasions, K - 1
  bool empty() const { return m.empty(); }

  double& r_at(int a, int i, int l) { return R[r_index(a, i, l)]; }
  double r_at(int a, int i, int l) const { return R[r_index(a, i, l)]; }
  double& m_at(int a, int b, int i, int j, int l) { return m[m_index(a, b, i, j, l)]; }
  double m_at(int a, int b, int i, int j, int l) const { return m[m_index(a, b, i, j, l)]; }
  double& never_at(int a, int i, int l) { return never[r_index(a, i, l)]; }
  double never_at(int a, int i, int l) const { return never[r_index(a, i, l)]; }

 private:
  size_t r_index(int a, int i, int l) const {
    return static_cast<size_t>(a) + static_cast<size_t>(s) * (static_cast<size_t>(i) + static_cast<size_t>(releases()) *
                                                                                         static_cast<size_t>(l));
  }
  size_t m_index(int a, int b, int i, int j, int l) const {
    const size_t ss = static_cast<size_t>(s);
    const size_t k = static_cast<size_t>(releases());
    return static_cast<size_t>(a) +
           ss * (static_cast<size_t>(b) +
                 ss * (static_cast<size_t>(i) + k * (static_cast<size_t>(j) + k * static_cast<size_t>(l))));
  }
};

}  // namespace tallix::data
