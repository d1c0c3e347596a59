#include "app/ui_style.h"

#include <QStringList>

namespace veltrane {

QFont windowFont(bool bold) {
    QFont font;
    // The first family that is installed wins; the others are fallbacks per character. The
    // colour emoji fonts come last, for the emoji in shop, goods and receiver names (without
    // them an emoji falls to whatever font has a plain outline of it, or to an empty box).
    font.setFamilies({QStringLiteral(u"微软雅黑"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji")});
    font.setPointSize(9);
    font.setBold(bold);
    return font;
}

}  // namespace veltrane
