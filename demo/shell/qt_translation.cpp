#include "qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace vemo::demo {

bool QtTranslation::apply(vemo::texts::Lang lang) {
    if (lang == vemo::texts::Lang::English) {
        if (installed_) QCoreApplication::removeTranslator(&translator_);
        installed_ = false;
        return true;
    }
    if (!loaded_)
        loaded_ = translator_.load(QStringLiteral("qtbase_zh_CN"),
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded_ && !installed_) installed_ = QCoreApplication::installTranslator(&translator_);
    return installed_;
}

}  // namespace vemo::demo
