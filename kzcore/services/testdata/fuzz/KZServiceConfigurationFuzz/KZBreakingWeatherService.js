{
    "version": "1.0",
    "customCountries": [],
    "customStates": [],
    "breakingWeather": []
}
