/*
 * Lists the stored values that differ between two methods. Each method is walked by a Collector,
 * which flattens its values into leaves keyed by list row and path. Both collectors share one
 * table of paths, so equal paths get equal ids and leaves can be compared by number. Changes sorts
 * the two lists the same way and merges them: a key on one side only is a removed or added value,
 * and a key on both sides is compared by content.
 */
#include "render/stored_value_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include "host/persistence/stored_values.h"
#include "host/report/format.h"
#include "host/report/text_report_printer.h"
#include "method/validation_finding.h"

namespace velmaris {

namespace {

// One stored value, its path kept as the index of a path with the list
// item's index taken out ("…/Gradient Array/#/Gradient Flow") and the item.
struct Leaf {
  // Index into the path table shared by both collectors.
  std::uint32_t m_Template;
  std::int32_t m_Row;  // -1 outside a list
  StoredKind m_Kind;
  std::uint32_t m_Bits;  // 4-byte kinds
  // Refers to the texts of the collector that made the leaf, so it means nothing with the other
  // side's texts.
  std::uint32_t m_Text;  // kText: index into the texts
};

// One path shared by all items of a list, so that a long list does not store its path again for
// each row.
struct Template {
  std::string m_Prefix;  // the path up to the list; the whole path outside one
  std::string m_Suffix;  // the path below the item
};

class Collector : public StoredValueVisitor {
 public:
  Collector(std::vector<Template>* templates, std::map<std::string, std::uint32_t>* ids)
      : m_Templates(templates), m_Ids(ids) {}

  bool Enter(const StoredPath& path, const StoredValue& group) override {
    // Only the outermost list is noted. Inside a nested list the depth stays, and the inner item's
    // index remains part of the suffix.
    if (group.Kind() == StoredKind::kList && m_ListDepth == 0) m_ListDepth = path.Size();
    return true;
  }
  void Leave(const StoredPath& path, const StoredValue& group) override {
    // A nested list has a longer path, so leaving it does not end the outer one.
    if (group.Kind() == StoredKind::kList && m_ListDepth == path.Size()) m_ListDepth = 0;
  }
  void Value(const StoredPath& path, const StoredValue& value) override {
    Leaf leaf{0, -1, value.Kind(), 0, 0};
    if (m_ListDepth != 0 && path.Size() > m_ListDepth) {
      // The segment after the list is the item's decimal index.
      StoredPath prefix;
      StoredPath suffix;
      for (std::size_t i = 0; i < m_ListDepth; ++i) prefix.Push(path[i]);
      for (std::size_t i = m_ListDepth + 1; i < path.Size(); ++i) suffix.Push(path[i]);
      // For a list at depth 2, the path A/B/3/C gives prefix A/B, row 3 and suffix C. The segment
      // must be a decimal number, since std::stol throws otherwise.
      leaf.m_Row = static_cast<std::int32_t>(std::stol(path[m_ListDepth]));
      leaf.m_Template = Id(prefix.Text(), suffix.Text());
    } else {
      leaf.m_Template = Id(path.Text(), std::string());
    }
    if (value.Text() != nullptr) {
      leaf.m_Text = static_cast<std::uint32_t>(m_Texts.size());
      m_Texts.push_back(*value.Text());
    } else if (value.Bytes4() != nullptr) {
      // The bytes are copied unread; ValueText later reads them according to the kind.
      std::memcpy(&leaf.m_Bits, value.Bytes4(), sizeof leaf.m_Bits);
    }
    m_Leaves.push_back(leaf);
  }

  std::vector<Leaf> m_Leaves;
  std::vector<std::string> m_Texts;

 private:
  std::uint32_t Id(const std::string& prefix, const std::string& suffix) {
    // The separator keeps prefix and suffix apart, so "a" with "bc" and "ab" with "c" get
    // different ids.
    const std::string key = prefix + '\n' + suffix;
    const auto found = m_Ids->find(key);
    if (found != m_Ids->end()) return found->second;
    const auto id = static_cast<std::uint32_t>(m_Templates->size());
    m_Templates->push_back({prefix, suffix});
    m_Ids->emplace(key, id);
    return id;
  }

  std::vector<Template>* m_Templates;
  std::map<std::string, std::uint32_t>* m_Ids;
  std::size_t m_ListDepth = 0;
};

bool Before(const Leaf& a, const Leaf& b) {
  // Values outside lists have row -1 and come first. Row 0 of every list follows, then row 1, so
  // several lists are interleaved by row. Sorting and merging must both use this order.
  if (a.m_Row != b.m_Row) return a.m_Row < b.m_Row;
  return a.m_Template < b.m_Template;
}

std::string ValueText(const Leaf& leaf, const std::vector<std::string>& texts) {
  switch (leaf.m_Kind) {
    case StoredKind::kInt32: {
      std::int32_t value = 0;
      std::memcpy(&value, &leaf.m_Bits, sizeof value);
      return IntValueText(value);
    }
    case StoredKind::kFloat32: {
      float value = 0;
      std::memcpy(&value, &leaf.m_Bits, sizeof value);
      return FloatValueText(value);
    }
    case StoredKind::kText:
      return "\"" + TextReportPrinter::ToUtf8(texts[leaf.m_Text]) + "\"";
    // Other kinds are shown as eight hex digits, highest first: bits 31 give 0x0000001f.
    default: {
      static const char kHex[] = "0123456789abcdef";
      std::string text = "0x";
      for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(leaf.m_Bits >> shift) & 0xF];
      return text;
    }
  }
}

bool SameValue(const Leaf& a, const std::vector<std::string>& a_texts, const Leaf& b,
               const std::vector<std::string>& b_texts) {
  if (a.m_Kind != b.m_Kind) return false;
  if (a.m_Kind == StoredKind::kText) return a_texts[a.m_Text] == b_texts[b.m_Text];
  // Floats are compared by bits, so 0.0 and -0.0 count as different while a NaN equals one with
  // the same bits.
  return a.m_Bits == b.m_Bits;
}

}  // namespace

std::vector<DiffPage::Change> StoredValueDiff::Changes(const CVelMarisMethod& before,
                                                       const CVelMarisMethod& after,
                                                       std::size_t limit, bool* complete,
                                                       std::size_t* total) {
  // Declared before the collectors, which keep pointers to both tables.
  std::vector<Template> templates;
  std::map<std::string, std::uint32_t> ids;
  Collector a(&templates, &ids);
  Collector b(&templates, &ids);
  // The walk may settle order bookkeeping: copies keep the callers' methods
  // untouched.
  const CVelMarisMethod before_copy(before);
  const CVelMarisMethod after_copy(after);
  const bool walked_before = WalkStoredValues(before_copy, a);
  const bool walked_after = WalkStoredValues(after_copy, b);
  *complete = walked_before && walked_after;
  // Leaves with the same key stay in walk order, so repeated paths are paired first with first.
  std::stable_sort(a.m_Leaves.begin(), a.m_Leaves.end(), Before);
  std::stable_sort(b.m_Leaves.begin(), b.m_Leaves.end(), Before);

  // Puts the row back between prefix and suffix to restore the full path.
  const auto where = [&](const Leaf& leaf) {
    const Template& t = templates[leaf.m_Template];
    const std::string path =
        leaf.m_Row < 0 ? t.m_Prefix
                       : t.m_Prefix + "/" + FormatValue("%d", leaf.m_Row) + "/" + t.m_Suffix;
    return TextReportPrinter::ToUtf8(path);
  };
  std::vector<DiffPage::Change> changes;
  *total = 0;
  // Past the limit, changes are counted without their texts.
  const auto add = [&](std::string where_text, std::string old_text, std::string new_text) {
    ++*total;
    changes.push_back({std::move(where_text), std::move(old_text), std::move(new_text)});
  };
  std::size_t i = 0;
  std::size_t j = 0;
  // Rows are matched by index, not by content: an item inserted at row 1 makes the old row 1
  // compare with the new one, and likewise for every later row, until the last row shows up as
  // added.
  while (i < a.m_Leaves.size() || j < b.m_Leaves.size()) {
    // When `b` is used up, everything left in `a` is removed values, and the reverse holds for
    // take_b. If neither is set, the two leaves have the same key.
    const bool take_a = j == b.m_Leaves.size() ||
                        (i < a.m_Leaves.size() && Before(a.m_Leaves[i], b.m_Leaves[j]));
    const bool take_b = i == a.m_Leaves.size() ||
                        (j < b.m_Leaves.size() && Before(b.m_Leaves[j], a.m_Leaves[i]));
    if (take_a) {
      // *total grows with every change, so the list holds the first `limit` changes while the
      // count stays exact. A limit of 0 only counts.
      if (*total < limit) {
        add(where(a.m_Leaves[i]), ValueText(a.m_Leaves[i], a.m_Texts), "");
      } else {
        ++*total;
      }
      ++i;
    } else if (take_b) {
      if (*total < limit) {
        add(where(b.m_Leaves[j]), "", ValueText(b.m_Leaves[j], b.m_Texts));
      } else {
        ++*total;
      }
      ++j;
    } else {
      if (!SameValue(a.m_Leaves[i], a.m_Texts, b.m_Leaves[j], b.m_Texts)) {
        if (*total < limit) {
          add(where(a.m_Leaves[i]), ValueText(a.m_Leaves[i], a.m_Texts),
              ValueText(b.m_Leaves[j], b.m_Texts));
        } else {
          ++*total;
        }
      }
      // Equal keys advance both sides, whether or not the values differed.
      ++i;
      ++j;
    }
  }
  return changes;
}

}  // namespace velmaris
