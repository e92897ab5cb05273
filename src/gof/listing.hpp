// Pieces shared by the listings of the single-state tests.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/types.hpp"

namespace tallix::gof {

// A label followed directly by a value written as num2str writes it ("df =3").
std::string labelled(std::string_view label, double value);

// Column sums of a table, each column summed from its first row to its last.
RowVec column_sums(const Mat& table);

// One component line: the columns given first each as "__%4d__", then the others each
// as "__%04.2f__", side by side.
std::string component_line(const Mat& table, Index row, std::initializer_list<Index> whole_columns,
                           std::initializer_list<Index> decimal_columns);

// One-sided p-level from the two-sided one: Q/2 when z > 0, else 1 - Q/2.
double one_sided(double z, double two_sided);

}  // namespace tallix::gof
