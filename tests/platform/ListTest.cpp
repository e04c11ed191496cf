// TList walks: removal and appending during a walk, typed walks, identity.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/list.h"

namespace {

// Checks that walks over a TList stay correct while the list changes under them. Each walk case
// builds a fresh TWalkList, runs its body after every element handed out, and compares the names
// visited and the names left, the latter read by a second walk in Names. Later tests cover typed
// walks with Each, removal by object identity, and an enumerator that outlives its list. The small
// classes exist to give elements names and a class hierarchy to filter on.
class TNamed : public Object {
 public:
  explicit TNamed(std::string n) : name(std::move(n)) {}
  std::string name;
};
class TOther : public TNamed {
 public:
  using TNamed::TNamed;
};
class TUnrelated : public Object {};

// Holds each element a second time in items, so a body can refer to it by creation order even
// after it has left the list: items[2] stays e2.
struct TWalkList {
  TList list;
  std::vector<std::shared_ptr<TNamed>> items;
  explicit TWalkList(int n) {
    for (int i = 0; i < n; ++i) Add("e" + std::to_string(i));
  }
  std::shared_ptr<TNamed> Add(const std::string& name) {
    auto item = std::make_shared<TNamed>(name);
    items.push_back(item);
    list.AddLast(item);
    return item;
  }
};

std::string Names(const TList& list) {
  std::string out;
  for (TListEnum e = list.ObjectEnumerator(); e.HasNext();) {
    auto item = CastObject<TNamed>(e.NextObject());
    // An element that is not a TNamed shows as a question mark, so it can't vanish unnoticed from
    // the comparison.
    out += (out.empty() ? "" : ",") + (item ? item->name : std::string("?"));
  }
  return out;
}

struct TWalkCase {
  const char* what;
  int size;
  // Called for each element handed out, with its position in the walk.
  std::function<void(TWalkList&, const std::shared_ptr<TNamed>&, int)> body;
  const char* visited;
  const char* remaining;
};

TEST(ListWalk, RemovalAndAppendingDuringAWalk) {
  const TWalkCase cases[] = {
      {"remove each element just handed out", 4,
       [](TWalkList& w, const std::shared_ptr<TNamed>& cur, int) { w.list.Remove(cur); }, "e0,e1,e2,e3", ""},
      {"remove every other element just handed out", 5,
       [](TWalkList& w, const std::shared_ptr<TNamed>& cur, int i) {
         // Positions 0, 2 and 4 are removed, which leaves e1 and e3. The position counts elements
         // visited, not places in the shrinking list.
         if (i % 2 == 0) w.list.Remove(cur);
       },
       "e0,e1,e2,e3,e4", "e1,e3"},
      {"remove an element not reached yet", 4,
       [](TWalkList& w, const std::shared_ptr<TNamed>&, int i) {
         if (i == 0) w.list.Remove(w.items[2]);
       },
       "e0,e1,e3", "e0,e1,e3"},
      {"remove the next element", 4,
       [](TWalkList& w, const std::shared_ptr<TNamed>&, int i) {
         if (i == 1) w.list.Remove(w.items[2]);
       },
       "e0,e1,e3", "e0,e1,e3"},
      {"remove an element already passed", 4,
       [](TWalkList& w, const std::shared_ptr<TNamed>&, int i) {
         if (i == 2) w.list.Remove(w.items[0]);
       },
       "e0,e1,e2,e3", "e1,e2,e3"},
      {"remove the current element and the one before it", 4,
       [](TWalkList& w, const std::shared_ptr<TNamed>& cur, int i) {
         if (i == 2) {
           w.list.Remove(cur);
           // Both the current element and its predecessor are now gone, yet the walk must still
           // find its way to e3.
           w.list.Remove(w.items[1]);
         }
       },
       "e0,e1,e2,e3", "e0,e3"},
      {"append during the walk: visited in the same walk", 2,
       [](TWalkList& w, const std::shared_ptr<TNamed>&, int i) {
         if (i == 0) w.Add("n0");
       },
       "e0,e1,n0", "e0,e1,n0"},
      {"append while on the last element", 2,
       [](TWalkList& w, const std::shared_ptr<TNamed>&, int i) {
         if (i == 1) w.Add("n0");
       },
       "e0,e1,n0", "e0,e1,n0"},
      {"remove the last element, then append", 3,
       [](TWalkList& w, const std::shared_ptr<TNamed>& cur, int i) {
         if (i == 2) {
           w.list.Remove(cur);
           // The walk stands on a removed last element here, and must still reach what is appended
           // after it.
           w.Add("n0");
         }
       },
       "e0,e1,e2,n0", "e0,e1,n0"},
      {"each element appends one until six were visited", 1,
       [](TWalkList& w, const std::shared_ptr<TNamed>&, int i) {
         // Positions 0 to 4 append one element each, so the walk visits 1 + 5 = 6 and then ends.
         if (i < 5) w.Add("n" + std::to_string(i));
       },
       "e0,n0,n1,n2,n3,n4", "e0,n0,n1,n2,n3,n4"},
      {"clear during the walk ends it", 4,
       [](TWalkList& w, const std::shared_ptr<TNamed>&, int i) {
         if (i == 1) w.list.Clear();
       },
       "e0,e1", ""},
      {"clear, then append: the new element is visited", 4,
       [](TWalkList& w, const std::shared_ptr<TNamed>&, int i) {
         if (i == 1) {
           w.list.Clear();
           w.Add("n0");
         }
       },
       "e0,e1,n0", "n0"},
  };
  for (const TWalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    TWalkList w(c.size);
    std::string visited;
    int i = 0;
    for (TListEnum e = w.list.ObjectEnumerator(); e.HasNext(); ++i) {
      // Turns an endless walk into a failure; the longest case visits only six elements.
      ASSERT_LT(i, 100) << "walk does not end";
      auto cur = CastObject<TNamed>(e.NextObject());
      ASSERT_NE(cur, nullptr);
      visited += (visited.empty() ? "" : ",") + cur->name;
      // Runs after the element is recorded and before HasNext is asked again, so that HasNext has
      // to answer for the changed list.
      c.body(w, cur, i);
    }
    EXPECT_EQ(visited, c.visited);
    EXPECT_EQ(Names(w.list), c.remaining);
  }
}

TEST(ListWalk, TypedWalksPassOverOtherClasses) {
  TList list;
  auto a0 = std::make_shared<TNamed>("a0");
  auto b0 = std::make_shared<TOther>("b0");
  auto a1 = std::make_shared<TNamed>("a1");
  list.AddLast(a0);
  list.AddLast(b0);
  list.AddLast(std::make_shared<TUnrelated>());
  list.AddLast(a1);
  // A null entry counts as an element, but typed walks pass over it.
  list.AddLast(nullptr);

  std::string others;
  for (const auto& o : list.Each<TOther>()) {
    others += o->name;
    list.AddLast(std::make_shared<TNamed>("late"));  // not a TOther: passed over
    // Only b0 appends another TOther. Without the condition each b1 would add a further one and
    // the walk would never end.
    if (o->name == "b0") list.AddLast(std::make_shared<TOther>("b1"));
  }
  EXPECT_EQ(others, "b0b1");

  // TOther derives from TNamed, so a TNamed walk sees both; the element just
  // handed out may be removed.
  std::string named;
  for (const auto& n : list.Each<TNamed>()) {
    named += n->name + " ";
    // The first walk left eight entries, two of them named late; removing both during this walk
    // leaves six.
    if (n->name == "late") list.Remove(n);
  }
  EXPECT_EQ(named, "a0 b0 a1 late b1 late ");
  EXPECT_EQ(list.Count(), 6);  // a0 b0, the unrelated one, a1, null, b1
}

TEST(List, IdentityCountAndRemove) {
  TList list;
  auto a = std::make_shared<TNamed>("same");
  auto b = std::make_shared<TNamed>("same");  // equal-looking, another object
  list.AddLast(a);
  // The same object may be in the list twice. Each Remove takes out one entry and returns 1, and
  // returns 0 once none is left.
  list.AddLast(a);
  EXPECT_EQ(list.Contains(a), 1);
  EXPECT_EQ(list.Contains(b), 0);
  EXPECT_EQ(list.Remove(b), 0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Remove(a), 1);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Contains(a), 1);
  EXPECT_EQ(list.Remove(a), 1);
  EXPECT_EQ(list.Remove(a), 0);
  EXPECT_TRUE(list.IsEmpty());
  // Only the local a still owns the object, so the list kept no hidden reference in its removed
  // entries.
  EXPECT_EQ(a.use_count(), 1) << "removed elements are released";
}

TEST(List, LongListsAndWalksThatOutliveTheList) {
  TListEnum walk;
  EXPECT_FALSE(walk.HasNext());
  EXPECT_EQ(walk.NextObject(), nullptr);
  {
    auto list = std::make_shared<TList>();
    // At this length, freeing linked elements by nested calls could exhaust the stack, both in
    // Clear and when the list itself is destroyed.
    for (int i = 0; i < 200000; ++i) list->AddLast(std::make_shared<TUnrelated>());
    EXPECT_EQ(list->Count(), 200000);
    // Assigned to the enumerator declared outside the block, so it survives the list. It takes one
    // element, then the list is cleared, refilled and destroyed, after which the walk must report
    // its end.
    walk = list->ObjectEnumerator();
    EXPECT_NE(walk.NextObject(), nullptr);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    for (int i = 0; i < 200000; ++i) list->AddLast(std::make_shared<TUnrelated>());
    // The list goes with its elements still in it.
  }
  EXPECT_FALSE(walk.HasNext());
  EXPECT_EQ(walk.NextObject(), nullptr);
}

}  // namespace
