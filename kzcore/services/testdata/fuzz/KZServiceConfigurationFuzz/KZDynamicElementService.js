{
    "version": "1.0",
    "dynamicElements": [
        {
            "locales": ["*"],
            "elements": [
                {
                    "class": "Label",
                    "options": { "text": "Hurricane season is here", "accessibilityIdentifier": "tropical-season-note" },
                    "activeMonths": "jun-nov"
                }
            ]
        },
        {
            "locales": ["en_US"],
            "elements": [
                {
                    "class": "Label",
                    "options": { "text": "Hurricane season is here", "accessibilityIdentifier": "tropical-season-note" },
                    "activeMonths": "jun-nov"
                },
                {
                    "class": "Label",
                    "options": { "text": "Pollen counts are up", "accessibilityIdentifier": "pollen-season-note" },
                    "activeMonths": "mar-may"
                }
            ]
        }
    ]
}
