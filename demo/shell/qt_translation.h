// Qt's own texts (message-box buttons, the file dialog) in the program's language: Qt's Chinese
// translation is installed while Chinese is chosen, and removed for English.
#pragma once

#include <QTranslator>

#include "texts/language.h"

namespace vemo::demo {

class QtTranslation {
  public:
    // False when Chinese is asked for and Qt's translation is not found; Qt's texts then stay
    // English.
    bool apply(vemo::texts::Lang lang);

  private:
    QTranslator translator_;
    bool loaded_ = false;
    bool installed_ = false;
};

}  // namespace vemo::demo
