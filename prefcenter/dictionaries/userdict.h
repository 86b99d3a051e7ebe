// One row of a dictionary list. What each string means depends on the store:
// custom phrases hold (abbreviation, phrase, position, key); cloud dictionaries
// hold (id, name, word count, key). The key names the entry inside its store.
#pragma once

#include <QString>

struct UserDict {
    QString first;
    QString second;
    QString third;
    QString fourth;
};
