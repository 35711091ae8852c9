{
    "version": "1.0",
    "moddatetime": "first-copy",
    "campaigns": []
}
