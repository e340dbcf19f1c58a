// Which changes of the port list's shown entry are the operator's picks,
// the same on every front end: the front end tells what the operator did
// to the list, and answers a pick with cbPortSelect.
//
// A click on an entry of the open list is a pick, also on the entry shown
// already: after «Ошибка 1» the operator picks the same port again to open
// it anew. A key that moves the shown entry (an arrow, a page key, Home,
// End, type-ahead; the list open or closed) and Enter in the open list
// pick only when the entry shown differs from the one taken last.
// A list rebuilt or dismissed picks nothing.
#pragma once

namespace ranvel::ui {

class PortListPicks {
 public:
  // A click on entry `index` of the open list; whether it is a pick.
  bool Clicked(int index);
  // The list shows entry `index` (-1 for none) after a key; whether it is
  // a pick.
  bool Moved(int index);
  // The list was rebuilt, or its open list closed: what it shows now
  // (`index`, -1 for none) is no pick, and a key that leaves it so picks
  // nothing.
  void Settled(int index) { taken_ = index; }

 private:
  int taken_ = -1;
};

}  // namespace ranvel::ui
