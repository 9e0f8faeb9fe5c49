#include "engine/entry_order.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

namespace tesmoro {

namespace {

// Counts marked positions before a given position.
class PositionCounter {
public:
    explicit PositionCounter(std::size_t size) : m_tree(size + 1, 0) {}
    void mark(std::size_t position) {
        for (std::size_t i = position + 1; i < m_tree.size(); i += i & (~i + 1))
            ++m_tree[i];
    }
    std::size_t countBefore(std::size_t position) const {
        std::size_t sum = 0;
        for (std::size_t i = position; i > 0; i -= i & (~i + 1))
            sum += m_tree[i];
        return sum;
    }

private:
    std::vector<std::size_t> m_tree;
};

// A queue kept as a ring, so that moving the front to the back costs one step.
class Ring {
public:
    explicit Ring(std::size_t capacity) {
        m_next.reserve(capacity);
        m_items.reserve(capacity);
    }
    void pushBack(std::size_t item) {
        const std::size_t node = m_items.size();
        m_items.push_back(item);
        if (node == 0) {
            m_next.push_back(0);
        } else {
            m_next.push_back(m_next[m_tail]);
            m_next[m_tail] = node;
        }
        m_tail = node;
    }
    void rotate(std::size_t steps) {
        for (steps %= m_items.size(); steps > 0; --steps)
            m_tail = m_next[m_tail];
    }
    void appendTo(std::vector<std::size_t>& out) const {
        for (std::size_t node = m_next[m_tail], i = 0; i < m_items.size(); ++i) {
            out.push_back(m_items[node]);
            node = m_next[node];
        }
    }

private:
    std::vector<std::size_t> m_items;
    std::vector<std::size_t> m_next;
    std::size_t m_tail = 0;
};

// The order in which the exchange scheme "for i < j: exchange rows i and j when
// key[j] < key[i]" leaves the positions 0..n-1 of `keys`: result[k] is the original
// position of the element that ends at k.
//
// The exchange scheme ends sorted; only the order of equal keys needs working out.
// For copies of a value v, only the elements smaller than v matter, and only how many
// of them lie after each copy: walking the copies in input order, each copy joins the
// back of a queue, and every smaller element met afterwards moves the queue's front
// copy to its back (at each exchange step the first copy of v, when nothing smaller
// precedes it, jumps over the copies of v that stand before the next smaller element).
// The queue at the end is the order in which the copies leave.
std::vector<std::size_t> exchangeOrder(const std::vector<std::int16_t>& keys) {
    const std::size_t n = keys.size();
    std::vector<std::size_t> byKey(n);
    std::iota(byKey.begin(), byKey.end(), std::size_t{0});
    std::sort(byKey.begin(), byKey.end(), [&keys](std::size_t a, std::size_t b) {
        return keys[a] != keys[b] ? keys[a] < keys[b] : a < b;
    });

    std::vector<std::size_t> result;
    result.reserve(n);
    PositionCounter smaller(n);
    std::size_t smallerTotal = 0;
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first + 1;
        while (last < n && keys[byKey[last]] == keys[byKey[first]])
            ++last;

        if (last - first == 1) {
            result.push_back(byKey[first]);
        } else {
            Ring queue(last - first);
            for (std::size_t g = first; g < last; ++g) {
                queue.pushBack(byKey[g]);
                const std::size_t before = smaller.countBefore(byKey[g]);
                const std::size_t upTo =
                    g + 1 < last ? smaller.countBefore(byKey[g + 1]) : smallerTotal;
                queue.rotate(upTo - before);
            }
            queue.appendTo(result);
        }
        for (std::size_t g = first; g < last; ++g)
            smaller.mark(byKey[g]);
        smallerTotal += last - first;
        first = last;
    }
    return result;
}

// Runs the exchange scheme on `key` inside every run of rows of `order` that
// `sameGroup` keeps together, leaving the runs where they are.
void orderWithinGroups(std::vector<std::size_t>& order,
                       const std::function<bool(std::size_t, std::size_t)>& sameGroup,
                       const std::vector<std::int16_t>& key) {
    std::vector<std::int16_t> groupKeys;
    std::vector<std::size_t> groupRows;
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        while (last < order.size() && sameGroup(order[first], order[last]))
            ++last;
        if (last - first > 1) {
            groupRows.assign(order.begin() + static_cast<std::ptrdiff_t>(first),
                             order.begin() + static_cast<std::ptrdiff_t>(last));
            groupKeys.clear();
            for (const std::size_t row : groupRows)
                groupKeys.push_back(key[row]);
            const std::vector<std::size_t> groupOrder = exchangeOrder(groupKeys);
            for (std::size_t k = 0; k < groupOrder.size(); ++k) {
                order[first + k] = groupRows[groupOrder[k]];
            }
        }
        first = last;
    }
}

}  // namespace

void orderEntries(EntryTable& table) {
    const std::size_t n = table.count;
    if (n < 2)
        return;

    // Pass by minutes over the whole table, then by seconds within equal minutes, then
    // by hundredths within equal minutes and seconds. Rows are table slots 1..n.
    std::vector<std::int16_t> minutes(table.minutes.begin() + 1,
                                      table.minutes.begin() + static_cast<std::ptrdiff_t>(n) + 1);
    std::vector<std::size_t> order = exchangeOrder(minutes);
    for (std::size_t& row : order)
        ++row;

    orderWithinGroups(
        order,
        [&table](std::size_t a, std::size_t b) { return table.minutes[a] == table.minutes[b]; },
        table.seconds);
    orderWithinGroups(
        order,
        [&table](std::size_t a, std::size_t b) {
            return table.minutes[a] == table.minutes[b] && table.seconds[a] == table.seconds[b];
        },
        table.centis);

    // Move whole rows into their places, one cycle of the permutation at a time: slot
    // k + 1 receives the row now in slot order[k].
    std::vector<bool> placed(n, false);
    for (std::size_t start = 0; start < n; ++start) {
        if (placed[start])
            continue;
        std::size_t k = start;
        for (; order[k] != start + 1; k = order[k] - 1) {
            const std::size_t from = order[k];
            std::swap(table.minutes[k + 1], table.minutes[from]);
            std::swap(table.seconds[k + 1], table.seconds[from]);
            std::swap(table.centis[k + 1], table.centis[from]);
            std::swap(table.texts[k + 1], table.texts[from]);
            placed[k] = true;
        }
        placed[k] = true;  // it received the row the cycle started with
    }
}

}  // namespace tesmoro
