#include "ui/window_log.h"

Q_LOGGING_CATEGORY(lcWindow, "tessaline.window", QtWarningMsg)
Q_LOGGING_CATEGORY(lcKeys, "tessaline.keys", QtWarningMsg)
