#include "model/app_info.h"
