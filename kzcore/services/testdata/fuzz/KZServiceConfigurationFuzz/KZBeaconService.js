{
    "version": "1.0",
    "beacons": [
        { "name": "launch", "url": "/beacon/launch?guid={GUID}&version={APPVERSION}" },
        { "name": "screen", "url": "/beacon/screen?guid={GUID}&screen={SCREEN}" }
    ]
}
