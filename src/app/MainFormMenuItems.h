#pragma once
// Small helpers of the main window's display and light menus: items with names for the tests and the
// opening handlers, and guarded click handlers.
#include <QAction>
#include <QMenu>
#include <vector>

#include "app/MainForm.h"

inline QAction* AddMenuItem(QMenu* aMenu, const char* aName, const char* aCaption, bool aCheckable = false) {
  QAction* a = aMenu->addAction(QString::fromUtf8(aCaption));
  a->setObjectName(aName);
  a->setCheckable(aCheckable);
  return a;
}

// A submenu; the menu and its item in the parent menu carry the same name.
inline QMenu* AddSubMenu(QMenu* aMenu, const char* aName, const char* aCaption) {
  QMenu* m = aMenu->addMenu(QString::fromUtf8(aCaption));
  m->setObjectName(aName);
  m->menuAction()->setObjectName(aName);
  return m;
}

// The checkable items of a menu in the order they were added (separators and submenus skipped).
inline std::vector<QAction*> CheckItems(const QMenu* aMenu) {
  std::vector<QAction*> items;
  if (aMenu == nullptr) return items;
  for (QAction* a : aMenu->actions())
    if (a->isCheckable() && a->menu() == nullptr) items.push_back(a);
  return items;
}

template <typename F>
QAction* TMainForm::OnClick(QAction* aItem, F aHandler) {
  QObject::connect(aItem, &QAction::triggered, this, [this, aHandler] { Guarded(aHandler); });
  return aItem;
}
