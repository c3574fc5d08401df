#pragma once
// The statistics switch that hides every effect: while it is on, each effect created gets an
// empty placeholder instead of its object (forced and UI ones too). The effect manager and the
// models' attached effects read it; the statistics component and scripts turn it.
struct EffectSwitches {
    static inline bool m_hide_all_effect = false;
};
