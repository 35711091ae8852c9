#!/bin/sh
# Draws the weather condition icons, the weather screens' marks and the other pictures kept in the main bundle
# (app/resources) again and puts them there, where the colour theme service and the screens find them by name; a kept
# picture wins over the build's drawing of the same name, so one drawn
# before a change of looks shows until this is run. Run from the source tree after building nrv_artwork:
#   tools/artwork/update-condition-icons.sh build-test/tools/nrv_artwork
set -eu
generator=${1:-build-test/tools/nrv_artwork}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$generator" "$scratch"
for name in 00-04_17_35 05 06_10_18 07 08 09 11-12_40 13 14_16 15 19 20-22 23-24 44 26 27_29 28_30 31 32 33 34 \
    37-38 39 41 42-43 45 46 47; do
    cp "$scratch/$name.png" "$scratch/$name@2x.png" app/resources/
done
# The marks of the weather screens that the application names.
for name in "Pagination Dot On" "Pagination Dot Off" "GPS Arrow On" "GPS Arrow Off" PinMark weather-button-details \
    weather-button-details-selected badge-severity-1 badge-severity-2 badge-severity-3 rain-start-stop-raindrop \
    rain-start-stop-snowflake rain-start-stop-lightning rain-start-stop-arrow rain-start-stop-arrow-close \
    weather-button-finegrid-open weather-button-finegrid-close weather-row-open-arrow maps-location-pin \
    "Maps Command Bar" "Maps Play Button" "Maps Play Button Selected" "Maps Options Button" "Maps Expand Button" \
    "Maps Collapse Button" "Maps Legend Radar" "Maps Legend Clouds" "Maps Legend Temperature" "Maps Legend Rain" \
    "Maps Legend Snow" "Maps Legend UV"; do
    cp "$scratch/$name.png" "$scratch/$name@2x.png" app/resources/
done
# The in-app browser's bar, the legal card and the about screen.
for name in addressbar-background back back-disabled forward forward-disabled refresh close openbrowser \
    legal-card-background legal-icon about-logo about-music about-link \
    credit-01 credit-02 credit-03 credit-04 credit-05 credit-06 credit-07 credit-08 credit-09 credit-10 credit-11 credit-12 \
    credit-13 credit-14 credit-15 credit-16 credit-17 credit-18 credit-19 credit-20 credit-21 credit-22 credit-23 credit-24 \
    credit-25; do
    cp "$scratch/$name.png" "$scratch/$name@2x.png" app/resources/
done
# The weather page's tiles.
for name in tile-frame tile-icon-map tile-icon-video tile-icon-inseason tile-icon-rainss tile-play nothumb \
    noactivity low moderate high veryhigh raindrop snowflake; do
    cp "$scratch/$name.png" "$scratch/$name@2x.png" app/resources/
done
# The launch images, the first-run tutorial overlay and the background screen's buttons, which hold text.
for name in Default Default-568h tutorial-default tutorial-16x9 "Background Camera Button" \
    "Background Camera Button Selected" "Background Dark Text Button" "Background Dark Text Button Selected" \
    "Background Light Text Button" "Background Light Text Button Selected" "Background Overlay Off Button" \
    "Background Overlay Off Button Selected" "Background Overlay On Button" "Background Overlay On Button Selected"; do
    cp "$scratch/$name.png" "$scratch/$name@2x.png" app/resources/
done
cp "$scratch/Credits.mp3" app/resources/
