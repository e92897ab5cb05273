// The captures of one history, read row after row by the multistate m-arrays and
// contingency tables (internal to gofms).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallix::gofms::detail {

// The captures of one history in time order: the 0-based occasion and the site of each.
// The buffers are sized once for K occasions and refilled by read(), so walking many
// histories allocates nothing.
class Captures {
 public:
  explicit Captures(int K) : m_occ(static_cast<std::size_t>(K)), m_site(static_cast<std::size_t>(K)) {}

  // Reads the history h of K occasions (0 = not seen, s >= 1 = seen in site s).
  void read(const std::int32_t* h) {
    m_count = 0;
    const int K = static_cast<int>(m_occ.size());
    for (int u = 0; u < K; ++u) {
      if (h[u] != 0) {
        m_occ[m_count] = u;
        m_site[m_count] = h[u];
        ++m_count;
      }
    }
  }

  // Number of captures read; occ()[q] and site()[q] are valid for q < count().
  std::size_t count() const { return m_count; }
  const std::vector<int>& occ() const { return m_occ; }
  const std::vector<int>& site() const { return m_site; }

 private:
  std::vector<int> m_occ;
  std::vector<int> m_site;
  std::size_t m_count = 0;
};

}  // namespace tallix::gofms::detail
