/*
 * Holds the fixed table behind the rolling credits and hands it out by reference; the row order is
 * the order in which the credits appear.
 */
#include "app/screens/about/AboutCredits.h"

namespace AboutCredits {

const std::array<Entry, kCount>& entries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The row count must match kCount: more rows do not compile, while fewer would leave
    // null pointers in the last entries, which the about screen would hand to its labels. A row's
    // index also picks its view's mode, so inserting one flips the mode of those after it.
    static const std::array<Entry, kCount> all { {
        { "Maren Ostby", "Product Lead", "credit-01" },
        { "Tobias Kettering", "Engineering Lead", "credit-02" },
        { "Ama Owusu-Baird", "Forecast Screens", "credit-03" },
        { "Ilja Varonen", "Maps and Radar", "credit-04" },
        { "Celeste Durand", "Video", "credit-05" },
        { "Rafael Quintero", "Core Library", "credit-06" },
        { "Hana Morikawa", "Design", "credit-07" },
        { "Declan Farrow", "Illustration", "credit-08" },
        { "Priya Raghunathan", "Data Services", "credit-09" },
        { "Oskar Lindqvist", "Push Alerts", "credit-10" },
        { "Noor Haddad", "Quality", "credit-11" },
        { "Bram Verhoef", "Quality", "credit-12" },
        { "Lucia Ferrante", "Accessibility", "credit-13" },
        { "Kwame Asante", "Build and Release", "credit-14" },
        { "Sina Falealupo", "Localisation", "credit-15" },
        { "Emeric Vasseur", "Performance", "credit-16" },
        { "Talia Brennan", "Meteorology", "credit-17" },
        { "Jonas Aberle", "Meteorology", "credit-18" },
        { "Mei-Lin Zhao", "Severe Weather", "credit-19" },
        { "Dario Castellano", "Advertising", "credit-20" },
        { "Ingrid Solberg", "Analytics", "credit-21" },
        { "Farid Nasser", "Support", "credit-22" },
        { "Rosalind Achterberg", "Documentation", "credit-23" },
        { "Tomasz Wielgosz", "Sound", "credit-24" },
        { "Esme Calloway", "Coffee", "credit-25" },
    } };
    return all;
}

} // namespace AboutCredits
