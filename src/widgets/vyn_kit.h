#pragma once

// The shared UI kit in one include.
#include "theme/vyn_theme.h"
#include "widgets/vyn_animated_number.h"
#include "widgets/vyn_brand_module.h"
#include "widgets/vyn_dialog.h"
#include "widgets/vyn_icons.h"
#include "widgets/vyn_label.h"
#include "widgets/vyn_metric.h"
#include "widgets/vyn_notification.h"
#include "widgets/vyn_page_intro.h"
#include "widgets/vyn_panel.h"
#include "widgets/vyn_section_title.h"
#include "widgets/vyn_status_badge.h"
#include "widgets/vyn_switch.h"
#include "widgets/vyn_text.h"
#include "widgets/vyn_warm_text_scope.h"
#include "widgets/vyn_workspace_backdrop.h"
