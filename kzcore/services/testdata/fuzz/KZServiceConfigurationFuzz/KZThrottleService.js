{
    "version": "1.0",
    "throttles": [
        { "name": "rateMe", "percentageEnabled": 100, "resetsOnUpgrade": true },
        { "name": "rateApp", "percentageEnabled": 100, "resetsOnUpgrade": true },
        { "name": "enableSponsoredBackgrounds", "percentageEnabled": 100, "resetsOnUpgrade": false }
    ]
}
